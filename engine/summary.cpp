// The message summaries of a run, which output file came from which message, and extra body files.
#include "summary.h"

#include <cstdio>
#include <unordered_map>

#include "naming.h"
#include "producedfile.h"
#include "summaryscope.h"

std::vector<MessageSummary> g_messageSummaries;

namespace {

// A message began (owner: that message) or ended (owner: the one around it) when `head` was the
// newest output file.
struct OwnerChange {
    const OutputFileEntry* head;
    int owner;
};

std::vector<OwnerChange> g_ownerChanges;
std::vector<int> g_openMessages; // the walk's current path of messages, innermost last
std::size_t g_heldBodyBytes = 0;

const char* ExtensionOf(BodyForm form)
{
    switch (form) {
    case BodyForm::Html:
        return ".html";
    case BodyForm::Text:
        return ".txt";
    case BodyForm::Rtf:
        return ".rtf";
    default:
        return nullptr;
    }
}

} // namespace

int OpenMessageIndex()
{
    return g_openMessages.empty() ? -1 : g_openMessages.back();
}

bool ReserveBodyBytes(std::size_t size)
{
    if (size > kMaxHeldBodyBytes - g_heldBodyBytes) {
        return false;
    }
    g_heldBodyBytes += size;
    return true;
}

void BeginMessage(int index)
{
    g_openMessages.push_back(index);
    g_ownerChanges.push_back({ g_outputFiles, index });
}

void EndMessage()
{
    if (!g_openMessages.empty()) {
        g_openMessages.pop_back();
    }
    g_ownerChanges.push_back({ g_outputFiles, OpenMessageIndex() });
}

std::vector<int> OutputFileMessages()
{
    std::vector<const OutputFileEntry*> oldestFirst;
    for (const OutputFileEntry* entry = g_outputFiles; entry; entry = entry->next) {
        oldestFirst.push_back(entry);
    }
    const std::size_t count = oldestFirst.size();
    std::unordered_map<const OutputFileEntry*, std::size_t> registeredBefore; // entry -> files up to it
    for (std::size_t i = 0; i < count; ++i) {
        registeredBefore[oldestFirst[count - 1 - i]] = i + 1;
    }
    std::vector<int> owners(count, -1); // oldest first here
    std::size_t position = 0;
    int owner = -1;
    for (const OwnerChange& change : g_ownerChanges) {
        const auto found = change.head ? registeredBefore.find(change.head) : registeredBefore.end();
        const std::size_t cut = found == registeredBefore.end() ? 0 : found->second;
        for (; position < cut && position < count; ++position) {
            owners[position] = owner;
        }
        owner = change.owner;
    }
    for (; position < count; ++position) {
        owners[position] = owner;
    }
    return { owners.rbegin(), owners.rend() };
}

void WriteExtraBodyFiles()
{
    for (std::size_t i = 0; i < g_messageSummaries.size(); ++i) {
        MessageBody& body = g_messageSummaries[i].body;
        const char* extension = ExtensionOf(body.form);
        if (extension == nullptr || !body.file.empty()) {
            continue;
        }
        const std::string& subject = g_messageSummaries[i].subject;
        const std::string path
            = MakeOutputPath(subject.empty() ? "untitled" : subject, std::to_string(i) + extension);
        if (path.empty()) {
            continue;
        }
        std::string bytes = body.form == BodyForm::Html ? "\xEF\xBB\xBF" : "";
        bytes += body.text;
        // Written whole and registered for this message, or removed and recorded as a failure.
        BeginMessage(static_cast<int>(i));
        const bool written
            = WriteProducedFile(path, bytes, static_cast<std::uint32_t>(bytes.size()), kBodyFile);
        EndMessage();
        if (written) {
            body.file = path;
        }
    }
}

void ReleaseMessageSummaries()
{
    g_messageSummaries.clear();
    g_ownerChanges.clear();
    g_openMessages.clear();
    g_heldBodyBytes = 0;
}
