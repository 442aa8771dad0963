// Outlook items in a conversion run: the whole-file entries and the reader of attached items.
#include "outlookitems.h"

#include <array>
#include <cstdio>
#include <string>

#include "compoundfile.h"
#include "mapitags.h"
#include "message.h"
#include "msgrecord.h"
#include "naming.h"
#include "olepicture.h"
#include "producedfile.h"
#include "textcodec.h"

namespace {

// The name an OLE picture is written under: the attachment's display name (such as "Picture
// (Device Independent Bitmap)"), else its file name or title, then the picture's extension.
std::string PictureName(TNEFStruct& message, Attachment& attachment)
{
    const int codePage = MessageCodePage(message);
    for (const std::uint16_t id : { mapi_tags::kPidTagDisplayName, mapi_tags::kPidTagAttachLongFilename,
             mapi_tags::kPidTagAttachFilename }) {
        const variableLength* narrow = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_STRING8, id));
        if (IsValuePresent(narrow) && !ValueText(narrow).empty()) {
            return DecodeMessageText(ValueText(narrow), codePage);
        }
        const variableLength* wide = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_UNICODE, id));
        if (IsValuePresent(wide) && !ValueText(wide).empty()) {
            return SanitizeUtf8(ValueText(wide));
        }
    }
    if (!ValueText(&attachment.Title).empty()) {
        return DecodeMessageText(ValueText(&attachment.Title), codePage);
    }
    return "picture";
}

void WritePicture(ConversionRun& run, TNEFStruct& message, Attachment& attachment, ByteSpan compound)
{
    const std::optional<OlePicture> picture = FindOlePicture(compound);
    if (!picture) {
        return;
    }
    std::string name = PictureName(message, attachment);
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
    AttachedItemUse Read(ConversionRun& run, TNEFStruct& message, Attachment& attachment, ByteSpan payload,
        int depth) const override
    {
        if (MsgRecord* attached = MsgRecord::AttachedMessage(message, attachment)) {
            if (depth < kMaxNestingDepth) {
                ProcessTnefMessage(run, attached->Get(), depth + 1);
            }
            return AttachedItemUse::Message;
        }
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
        WritePicture(run, message, attachment, payload);
        return AttachedItemUse::File;
    }
};

// Whether anything was read of a damaged item: one that could not be opened leaves the record empty.
bool HoldsAnything(const TNEFStruct& record)
{
    return record.MapiProperties.count != 0 || record.starting_attach.next != nullptr;
}

bool StartsAsCompoundFile(const char* path)
{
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
    if (item.Result() == MsgResult::Damaged && !HoldsAnything(item.Get())) {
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
        || (item.Result() == MsgResult::Damaged && HoldsAnything(item.Get()))) {
        ConvertMessageRecord(run, item.Get());
    }
}
