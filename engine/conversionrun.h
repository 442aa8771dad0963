// One conversion: its settings, its stop token, the files it produced with the facts of each, the
// files it could not write, the message summaries and the outcome of its input. Whoever starts a
// conversion owns its run; nothing of a run lives anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "inputstatus.h"
#include "readbudget.h"
#include "summary.h"

// Moves bytes to an open file with the contract of write(2): the count written, or -1 and errno.
using ByteWriter = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

// Bodies held in memory for one run are limited to this in all: the bodies of a crafted stream
// (highly compressed RTF in many attached messages) could otherwise fill the memory.
constexpr std::size_t kMaxHeldBodyBytes = 256u * 1024 * 1024;
// And to no more than the input's TNEF bytes plus this: a body is decompressed and then copied, so
// each held byte can cost two at its peak, and LZFu expands up to eightfold.
constexpr std::size_t kHeldBodyBytesOverInput = 32u * 1024 * 1024;
class AttachedItemReader; // message.h
class EmbeddedItemReader; // embeddeditems.h
class EmbeddedEmailReader; // embeddeditems.h

struct RunSettings {
    std::string outputFolder; // ends with '/'; empty for the current folder
    bool writeFiles = true; // false: attached and converted files are only listed
    bool writeBodies = true; // false: body files are only listed too (with writeFiles false: nothing
                             // is written anywhere)
    std::stop_token stop; // asked between messages, attachments and attributes
    // Tests: every produced file is written through this (to stage a full disk); empty for write(2).
    ByteWriter byteWriter;
    // Tests and fuzzing: every stream that libytnef reads whole is read by the engine's reader too,
    // and the two records are compared.
    bool compareReaders = false;
    // The content type of a produced file's bytes ("image/png"); empty when unknown. Asked once per
    // file when set; may be called on any thread that runs a conversion.
    std::function<std::string(std::string_view bytes)> contentType;
    // Tests: the run's budgets, made small to show what happens when one runs out.
    std::uint64_t readBudget = ReadBudget::kBytes;
    std::size_t heldBodyBudget = kMaxHeldBodyBytes;
    std::size_t heldBodyOverInput = kHeldBodyBytesOverInput;
    // Reads attached items that are no TNEF streams (Outlook items, OLE pictures); null for none.
    const AttachedItemReader* attachedItems = nullptr;
    // Reads Outlook items held by e-mail parts; null for none.
    const EmbeddedItemReader* embeddedItems = nullptr;
    // Reads e-mails attached to messages (an .eml, a signed item's content); null for none.
    const EmbeddedEmailReader* embeddedEmails = nullptr;
};

enum class ProducedKind : int {
    Body = 0, // a message body: shown in the body view, not listed
    Listed = 1, // an attached or converted file
};

struct ProducedFile {
    ProducedKind kind = ProducedKind::Listed;
    std::string path;
    std::uint64_t size = 0; // the payload's size; 0 for converted files
    int message = -1; // index of the summary of the message it came from; -1 for none
    std::string part; // the e-mail part it came from ("section 2.1"); empty for none
    std::string sentName; // the name the sender gave, before the naming rule; empty for none
    std::uint64_t written = 0; // the bytes written (or, when the run writes nothing, that would be)
    std::string mime; // RunSettings::contentType of those bytes; empty when unknown
};

// What was wrong with a stream, and what it cost.
enum class StreamFault {
    Framing, // the framing broke there: nothing after it could be read
    Checksum, // an attribute's data does not sum to its checksum: used as it is, perhaps garbled
    Padding, // bytes after the last whole attribute that a mail program added: nothing is lost
};

// A stream that could be read only in part, or whose reading met something wrong: where, and how.
struct DamagedStream {
    std::uint64_t offset = 0; // byte offset in the damaged stream
    std::string part; // the e-mail part that held the stream; empty for none
    int message = -1; // the message the damaged stream is attached to; -1 for the input's own stream
    std::string text; // the whole warning, for people, naming the offset ("warning: " first unless
                      // the framing broke)
    StreamFault fault = StreamFault::Framing;
};

// A file the run meant to produce but could not write whole: nothing of it is left on disk and it
// is not among the produced files.
struct OutputFailure {
    std::string path;
    std::string reason; // the strerror text of the first error
};

struct InputResult {
    InputStatus status = InputStatus::Converted;
    int error = 0; // errno for CannotOpen
    std::string message; // what went wrong, for people; empty when converted

    // Whether the input was read and processed, whatever became of its files.
    bool Converted() const
    {
        return status == InputStatus::Converted || status == InputStatus::ConvertedInPart
            || status == InputStatus::NotAllWritten;
    }
};

// Readers' comparison of one run (RunSettings::compareReaders).
struct ReaderComparison {
    int mismatches = 0;
    std::string first; // both descriptions of the first difference
};

class ConversionRun {
public:
    explicit ConversionRun(RunSettings settings = {});
    ConversionRun(ConversionRun&&) = default;
    ConversionRun& operator=(ConversionRun&&) = default;

    const RunSettings& Settings() const { return m_settings; }
    // The readers of what an input carries, set by the front door for the input it hands over.
    void InstallItemReaders(const AttachedItemReader* attached, const EmbeddedItemReader* embedded,
        const EmbeddedEmailReader* emails)
    {
        m_settings.attachedItems = attached;
        m_settings.embeddedItems = embedded;
        m_settings.embeddedEmails = emails;
    }
    bool StopRequested() const { return m_settings.stop.stop_requested(); }

    // What the run produced, in registration order, and what it could not write.
    const std::vector<ProducedFile>& Files() const { return m_files; }
    const std::vector<OutputFailure>& Failures() const { return m_failures; }
    // The messages in the order of the walk: depth first, each before those it carries.
    const std::vector<MessageSummary>& Summaries() const { return m_summaries; }
    std::vector<MessageSummary>& Summaries() { return m_summaries; }
    const InputResult& Result() const { return m_result; }
    // The result's status judged with what the run met: a file not written, then a damaged stream or
    // something left out, over a whole conversion.
    InputStatus JudgedStatus() const;
    void SetResult(InputResult result) { m_result = std::move(result); }
    const ReaderComparison& Comparison() const { return m_comparison; }
    ReaderComparison& Comparison() { return m_comparison; }

    // Adds a produced file unless a path equal to it, ignoring ASCII case, is already there (the
    // first registration keeps its facts). It belongs to the innermost open message and the current
    // e-mail part. Returns whether it was added.
    bool Register(std::string path, std::uint64_t size, ProducedKind kind, std::string sentName = {});
    // Register for a file whose bytes are known: its written size and content type are recorded too.
    bool RegisterContent(std::string path, std::uint64_t size, ProducedKind kind, std::string sentName,
        std::string_view content);
    bool IsRegistered(std::string_view path) const;
    // Records that `path` could not be written, for the errno value `error`.
    void RecordFailure(const std::string& path, int error);

    // Damaged streams: the first byte that could not be read as TNEF framing, and what was there;
    // and what a stream read whole still held wrong (a checksum, padding at its end).
    const std::vector<DamagedStream>& DamagedStreams() const { return m_damage; }
    void RecordDamage(
        std::uint64_t offset, const std::string& what, StreamFault fault = StreamFault::Framing);
    // What the window says above its list: the first broken framing, else the first wrong checksum;
    // null when there is neither (padding alone costs nothing).
    const DamagedStream* ShownDamage() const;

    // The number to try first for a name's " (n)" suffix, and the one after a name was taken, so
    // that many files of one name cost constant time each. Keyed by the name without suffix.
    int NextSuffix(const std::string& key) const;
    void TakeSuffix(const std::string& key, int suffix);

    // The walk's messages: the innermost open one (-1 for none), its start and end.
    int OpenMessage() const { return m_openMessages.empty() ? -1 : m_openMessages.back(); }
    void BeginMessage(int index) { m_openMessages.push_back(index); }
    void EndMessage();
    // Adds `summary` as a message carried by the innermost open one (its depth and parent set from
    // that one; the top level when none is open) and opens it. Returns its index; EndMessage closes it.
    int BeginNewMessage(MessageSummary summary);

    // The e-mail part whose streams are being converted; its files carry it.
    void SetPart(std::string part) { m_part = std::move(part); }
    const std::string& Part() const { return m_part; }

    // The body counter of the stream being converted ("<subject><n>.rtf").
    int TakeBodyNumber() { return m_bodyCounter++; }
    void ResetBodyNumbers() { m_bodyCounter = 0; }

    // Takes `size` bytes from the held-body budget (RunSettings::heldBodyBudget); false, taking
    // nothing, when they do not fit.
    bool ReserveBodyBytes(std::size_t size);
    // Gives back bytes reserved for a body that turned out smaller than declared.
    void ReleaseBodyBytes(std::size_t size);
    // Counts bytes of TNEF read by this run: the held-body budget follows them.
    void CountInputBytes(std::uint64_t size) { m_inputBytes += size; }
    // Records that `what` (a body of `size` bytes) was left out for the held-body budget.
    void NoteBodyOverBudget(std::string_view what, std::size_t size);

    // What the run left out on purpose, for people: a body over the held-body budget, a stream cut
    // where the reader's budget ran out. Each text once, in the order they happened.
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    void AddWarning(std::string text);

    // The readers' bookkeeping budget for this input, nested streams included.
    ReadBudget& Budget() { return m_readBudget; }

private:
    RunSettings m_settings;
    std::vector<ProducedFile> m_files;
    std::unordered_set<std::string> m_foldedPaths;
    std::unordered_map<std::string, int> m_nextSuffix;
    std::vector<OutputFailure> m_failures;
    std::vector<DamagedStream> m_damage;
    std::vector<MessageSummary> m_summaries;
    std::vector<int> m_openMessages;
    std::string m_part;
    InputResult m_result;
    ReaderComparison m_comparison;
    // The held-body budget: the setting's, or less for a small input.
    std::size_t HeldBodyLimit() const;

    std::size_t m_heldBodyBytes = 0;
    std::uint64_t m_inputBytes = 0;
    std::vector<std::string> m_warnings;
    ReadBudget m_readBudget;
    int m_bodyCounter = 0;
};
