// Outlook items in a conversion run: the whole-file entries and the reader of attached items.
#include "outlookitems.h"

#include <array>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "compoundfile.h"
#include "message.h"
#include "msgrecord.h"
#include "naming.h"
#include "olepicture.h"
#include "producedfile.h"

namespace {

// The picture of an OLE object, named after the attachment: its file's name and the picture's
// extension ("Picture (Device Independent Bitmap).bmp").
void WritePicture(ConversionRun& run, std::string_view fileName, ByteSpan compound)
{
    const std::optional<OlePicture> picture = FindOlePicture(compound);
    if (!picture) {
        return;
    }
    std::string name(fileName);
    const std::string path = MakeOutputPath(run, name, picture->extension);
    if (path.empty()) {
        return;
    }
    const std::uint64_t size = picture->bytes.size();
    if (!run.Settings().writeFiles) {
        run.Register(path, size, ProducedKind::Listed, std::move(name));
        return;
    }
    WriteProducedFile(run, path,
        std::string_view(reinterpret_cast<const char*>(picture->bytes.data()), picture->bytes.size()), size,
        ProducedKind::Listed, std::move(name));
}

class OutlookItems final : public AttachedItemReader {
public:
    AttachedItemUse Read(
        ConversionRun& run, ByteSpan payload, std::string_view fileName, int depth) const override
    {
        if (!HasCompoundSignature(payload)) {
            return AttachedItemUse::File;
        }
        if (depth < kMaxNestingDepth) {
            MsgRecord item = MsgRecord::DecodeMemory(payload, run.Settings().stop);
            if (item.Result() != MsgResult::NotOutlookItem) {
                ProcessTnefMessage(run, item.Get(), depth + 1);
                return AttachedItemUse::MessageAndFile;
            }
        }
        WritePicture(run, fileName, payload);
        return AttachedItemUse::File;
    }
};

// Only a plain file is looked at: reading the start of a pipe would take it from the other readers.
bool StartsAsCompoundFile(const char* path)
{
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    std::FILE* file = std::fopen(path, "rbe");
    if (!file) {
        return false;
    }
    std::array<unsigned char, 8> head {};
    const bool read = std::fread(head.data(), 1, head.size(), file) == head.size();
    std::fclose(file);
    return read && HasCompoundSignature(ByteSpan(head.data(), head.size()));
}

} // namespace

const AttachedItemReader& OutlookItemReader()
{
    static const OutlookItems reader;
    return reader;
}

std::optional<InputResult> ConvertIfOutlookItem(ConversionRun& run, const char* path)
{
    if (!path || !StartsAsCompoundFile(path)) {
        return std::nullopt;
    }
    MsgRecord item = MsgRecord::DecodeFile(path, run.Settings().stop);
    if (item.Result() == MsgResult::NotOutlookItem) {
        return InputResult { InputStatus::NotTnef, 0, MsgResultText(item.Result()) };
    }
    if (item.Result() == MsgResult::Damaged && !item.HoldsAnything()) {
        return InputResult { InputStatus::DamagedItem, 0, MsgResultText(item.Result()) };
    }
    // A damaged item gives what could be read, as a damaged TNEF stream does.
    ConvertMessageRecord(run, item.Get());
    return InputResult {};
}

void ConvertOutlookItemBytes(ConversionRun& run, ByteSpan bytes)
{
    MsgRecord item = MsgRecord::DecodeMemory(bytes, run.Settings().stop);
    if (item.Result() == MsgResult::Read
        || (item.Result() == MsgResult::Damaged && item.HoldsAnything())) {
        ConvertMessageRecord(run, item.Get());
    }
}
