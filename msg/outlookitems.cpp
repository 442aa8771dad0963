// Outlook items in a conversion run: the whole-file entries and the reader of attached items.
#include "outlookitems.h"

#include <string>

#include "compoundfile.h"
#include "convert.h"
#include "mapitags.h"
#include "message.h"
#include "naming.h"
#include "olepicture.h"
#include "outputfiles.h"
#include "producedfile.h"
#include "textcodec.h"

namespace {

// The name an OLE picture is written under: the attachment's display name (such as "Picture
// (Device Independent Bitmap)"), else its file name, then the picture's extension.
std::string PictureName(TNEFStruct& message, Attachment& attachment)
{
    const int codePage = MessageCodePage(message);
    for (const std::uint16_t id :
        { mapi_tags::kPrDisplayName, mapi_tags::kPrAttachLongFilename, mapi_tags::kPrAttachFilename }) {
        const variableLength* narrow = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_STRING8, id));
        if (IsValuePresent(narrow) && !ValueText(narrow).empty()) {
            return DecodeMessageText(ValueText(narrow), codePage);
        }
        const variableLength* wide = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_UNICODE, id));
        if (IsValuePresent(wide) && !ValueText(wide).empty()) {
            return SanitizeUtf8(ValueText(wide));
        }
    }
    return "picture";
}

void WritePicture(TNEFStruct& message, Attachment& attachment, ByteSpan compound)
{
    const std::optional<OlePicture> picture = FindOlePicture(compound);
    if (!picture) {
        return;
    }
    const std::string path = MakeOutputPath(PictureName(message, attachment), picture->extension);
    if (path.empty()) {
        return;
    }
    const auto size = static_cast<std::uint32_t>(picture->bytes.size());
    if (g_writeSwitch != 1) {
        RegisterOutputFile(path.c_str(), size, kListedFile);
        return;
    }
    WriteProducedFile(path,
        std::string_view(reinterpret_cast<const char*>(picture->bytes.data()), picture->bytes.size()), size,
        kListedFile);
}

AttachedItemUse ReadAttachedItem(TNEFStruct& message, Attachment& attachment, ByteSpan payload, int depth)
{
    if (MsgRecord* attached = MsgRecord::AttachedMessage(message, attachment)) {
        if (depth < kMaxNestingDepth) {
            ProcessTnefMessage(attached->Get(), depth + 1);
        }
        return AttachedItemUse::Message;
    }
    if (!HasCompoundSignature(payload)) {
        return AttachedItemUse::File;
    }
    if (depth < kMaxNestingDepth) {
        MsgRecord item = MsgRecord::DecodeMemory(payload);
        if (item.Result() != MsgResult::NotOutlookItem) {
            ProcessTnefMessage(item.Get(), depth + 1);
            return AttachedItemUse::MessageAndFile;
        }
    }
    WritePicture(message, attachment, payload);
    return AttachedItemUse::File;
}

// Whether anything was read: a compound file that could not be opened leaves the record empty.
bool HoldsAnything(const TNEFStruct& record)
{
    return record.MapiProperties.count != 0 || record.starting_attach.next != nullptr;
}

MsgResult Convert(MsgRecord item, int writeSwitch, const char* outputFolder)
{
    if (item.Result() != MsgResult::NotOutlookItem && HoldsAnything(item.Get())) {
        ConvertMessageRecord(item.Get(), writeSwitch, outputFolder);
    }
    return item.Result();
}

} // namespace

void EnableOutlookItems()
{
    g_attachedItemReader = ReadAttachedItem;
}

MsgResult ConvertOutlookItem(const char* path, int writeSwitch, const char* outputFolder)
{
    EnableOutlookItems();
    MsgRecord item = MsgRecord::DecodeFile(path);
    if (item.Result() == MsgResult::NotOutlookItem) {
        return item.Result();
    }
    ReleaseOutputFiles();
    return Convert(std::move(item), writeSwitch, outputFolder);
}

MsgResult AddOutlookItemBytes(ByteSpan bytes, int writeSwitch, const char* outputFolder)
{
    EnableOutlookItems();
    return Convert(MsgRecord::DecodeMemory(bytes), writeSwitch, outputFolder);
}
