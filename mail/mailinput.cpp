// A TNEF file or an e-mail: the e-mail's TNEF parts go through the engine one after the other.
#include "mailinput.h"

#include "convert.h"
#include "outputfiles.h"
#include "tnefparts.h"

namespace {

// The part of each file of the last e-mail, in registration order (oldest first).
std::vector<std::string> g_partOfFile;

// The entries before `end` (the list's head before a part was added; null for the whole list).
std::size_t CountOutputFiles(const OutputFileEntry* end = nullptr)
{
    std::size_t count = 0;
    for (const OutputFileEntry* entry = g_outputFiles; entry != nullptr && entry != end;
         entry = entry->next) {
        ++count;
    }
    return count;
}

} // namespace

int ConvertTnefOrMailFile(const char* path, int writeSwitch, const char* outputFolder)
{
    return ConvertScannedInput(FindTnefParts(path), path, writeSwitch, outputFolder);
}

int ConvertScannedInput(const MailScan& scan, const char* path, int writeSwitch, const char* outputFolder)
{
    g_partOfFile.clear();
    switch (scan.result) {
    case MailScanResult::NotMessage:
        return ConvertTnefFile(path, writeSwitch, outputFolder);
    case MailScanResult::CannotOpen:
        ReleaseOutputFiles();
        return kInputCannotOpen;
    case MailScanResult::TooComplex:
        ReleaseOutputFiles();
        return kInputRefused;
    case MailScanResult::Message:
        break;
    }
    ReleaseOutputFiles();
    if (scan.parts.empty()) {
        return kInputNoTnefPart;
    }
    for (const TnefPart& part : scan.parts) {
        // The list grows at its head: only this part's new entries are counted.
        const OutputFileEntry* before = g_outputFiles;
        AddTnefBytes(part.bytes.data(), part.bytes.size(), writeSwitch, outputFolder);
        g_partOfFile.resize(g_partOfFile.size() + CountOutputFiles(before), part.origin);
    }
    return kInputConverted;
}

std::vector<std::string> OutputFileParts()
{
    if (g_partOfFile.empty()) {
        return {};
    }
    std::vector<std::string> parts(CountOutputFiles());
    for (std::size_t i = 0; i < parts.size() && i < g_partOfFile.size(); ++i) {
        parts[parts.size() - 1 - i] = g_partOfFile[i];
    }
    return parts;
}
