// Attachments of a message: choosing their data and name, decoding nested streams, walking attached
// messages, writing files.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "bytes.h"
#include "conversionrun.h"
#include "embeddeditems.h"
#include "mapitags.h"
#include "message.h"
#include "messageclass.h"
#include "messagerecord.h"
#include "naming.h"
#include "oleclass.h"
#include "producedfile.h"
#include "recordvalues.h"
#include "summaryscope.h"
#include "textcodec.h"
#include "tnefrecord.h"

namespace {

using namespace mapi_tags;

constexpr std::uint32_t kTagDataObject = Tag(kPtObject, kPidTagAttachDataObject);
constexpr std::uint32_t kTagDataBinary = Tag(kPtBinary, kPidTagAttachDataObject);
constexpr int kObjectIdentifierSize = 16; // an embedded object's data starts with its IID

struct Payload {
    BYTE* data = nullptr;
    std::size_t size = 0;
    variableLength* holder = nullptr; // the record's value whose buffer holds the data
};

// Whether a value is there and holds nothing: the data of a file of 0 bytes.
bool IsPresentAndEmpty(const variableLength* value)
{
    return IsValuePresent(value) && value->size == 0;
}

// The first usable of: object data after its identifier, binary object data whole, the data
// attribute; else, when one of them is present but empty, an empty file (a sender attaches files of 0
// bytes too). False when the attachment has no data at all.
bool ChoosePayload(Attachment& attachment, Payload& payload)
{
    variableLength* object = MAPIFindProperty(&attachment.MAPI, kTagDataObject);
    if (IsValuePresent(object) && object->size >= kObjectIdentifierSize) {
        payload.data = object->data + kObjectIdentifierSize;
        payload.size = static_cast<std::size_t>(object->size - kObjectIdentifierSize);
        payload.holder = object;
        return true;
    }
    variableLength* binary = MAPIFindProperty(&attachment.MAPI, kTagDataBinary);
    if (IsValuePresent(binary) && binary->size >= 1) {
        payload.data = binary->data;
        payload.size = static_cast<std::size_t>(binary->size);
        payload.holder = binary;
        return true;
    }
    variableLength& fileData = attachment.FileData;
    if (fileData.data != nullptr && fileData.size >= 1) {
        payload.data = fileData.data;
        payload.size = static_cast<std::size_t>(fileData.size);
        payload.holder = &fileData;
        return true;
    }
    // An empty data attribute keeps its data pointer (at a zero byte); an absent one has none.
    const bool emptyData = fileData.data != nullptr && fileData.size == 0;
    for (variableLength* empty : { object, binary, emptyData ? &fileData : nullptr }) {
        if (empty && IsPresentAndEmpty(empty)) {
            payload = { nullptr, 0, empty };
            return true;
        }
    }
    return false;
}

// A name property as UTF-8: the 8-bit form decoded from the code page, else the PT_UNICODE form
// that libytnef has already made UTF-8. False when neither is present.
bool FindNameProperty(Attachment& attachment, std::uint32_t id, int codePage, std::string& name)
{
    variableLength* narrow = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_STRING8, id));
    if (IsValuePresent(narrow)) {
        name = DecodeMessageText(ValueText(narrow), codePage);
        return true;
    }
    variableLength* wide = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_UNICODE, id));
    if (IsValuePresent(wide)) {
        const std::string_view bytes = wide->size == 0
            ? std::string_view()
            : std::string_view(
                reinterpret_cast<const char*>(wide->data), static_cast<std::size_t>(wide->size));
        name = SanitizeUtf8(bytes);
        return true;
    }
    return false;
}

// An attachment's name as sent, or the one made for it when it was sent none.
struct SentName {
    std::string name;
    bool generated = false; // "attachment<N>": the sender gave no usable name
};

SentName AttachmentName(Attachment& attachment, int position, int codePage)
{
    SentName sent;
    std::string& name = sent.name;
    if (!FindNameProperty(attachment, kPidTagAttachLongFilename, codePage, name)
        && !FindNameProperty(attachment, kPidTagDisplayName, codePage, name) && attachment.Title.data) {
        name = DecodeMessageText(ValueText(&attachment.Title), codePage);
    }
    if (name.empty() || name == "." || name == "..") {
        std::string extension;
        FindNameProperty(attachment, kPidTagAttachExtension, codePage, extension);
        name = "attachment" + std::to_string(position) + extension;
        sent.generated = true;
    }
    return sent;
}

// An OLE object: attAttachRenddata's type (MS-OXTNEF 2.1.3.3), or PR_ATTACH_METHOD (MS-OXCMSG 2.2.2.9).
bool IsOleObject(Attachment& attachment)
{
    constexpr WORD kAttachTypeOle = 2;
    constexpr std::uint32_t kAttachByOle = 6;
    if (attachment.RenderData.atyp == kAttachTypeOle) {
        return true;
    }
    const auto method
        = ReadU32(ValueBytes(MAPIFindProperty(&attachment.MAPI, Tag(kPtLong, kPidTagAttachMethod))));
    return method && *method == kAttachByOle;
}

// The names that tell nothing of an object: none, and the clipboard format Outlook names every pasted
// picture after ("Picture (Device Independent Bitmap)").
bool IsGenericObjectName(const SentName& sent)
{
    return sent.generated || (sent.name.starts_with("Picture (") && sent.name.ends_with(")"));
}

// The name an OLE object's file gets when its own tells nothing: what it holds and its number among the
// message's objects of that kind ("Picture 2"), with the extension the attachment gives. Empty for any
// other attachment, which keeps the name it was sent.
std::string ObjectFileName(Attachment& attachment, const SentName& sent, ByteSpan payload, int codePage,
    std::map<std::string, int, std::less<>>& numbers)
{
    if (!IsOleObject(attachment) || !IsGenericObjectName(sent)) {
        return {};
    }
    std::string_view kind = OleObjectKind(payload);
    if (kind.empty()) {
        kind = sent.generated ? "Object" : "Picture";
    }
    std::string extension;
    FindNameProperty(attachment, kPidTagAttachExtension, codePage, extension);
    return std::string(kind) + " " + std::to_string(++numbers[std::string(kind)]) + extension;
}

// Whether the attachment holds an e-mail to read as the message it is: typed message/rfc822
// (PR_ATTACH_MIME_TAG, MS-OXCMSG) or named *.eml, or the content of a clear-signed item.
bool HoldsEmail(const MessageRecord& message, Attachment& attachment, std::string_view fileName)
{
    if (IsClearSignedItem(MessageClass(message.Fields()))) {
        return true;
    }
    const variableLength* narrow
        = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_STRING8, kPidTagAttachMimeTag));
    const variableLength* wide
        = MAPIFindProperty(&attachment.MAPI, PROP_TAG(PT_UNICODE, kPidTagAttachMimeTag));
    if (IsEmailContentType(ValueText(IsValuePresent(narrow) ? narrow : wide))) {
        return true;
    }
    constexpr std::string_view kExtension = ".eml";
    if (fileName.size() <= kExtension.size()) {
        return false;
    }
    const std::string_view extension = fileName.substr(fileName.size() - kExtension.size());
    return std::equal(extension.begin(), extension.end(), kExtension.begin(),
        [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// Reads the e-mail an attachment holds as a message the open one carries, through the reader the
// front door installed; false when there is none, the walk is at its nesting limit, or the bytes are
// no e-mail it reads. The nesting is the run's, which an e-mail and the Outlook items in it continue.
bool ReadAttachedEmail(ConversionRun& run, ByteSpan bytes, int depth)
{
    const EmbeddedEmailReader* emails = run.Settings().embeddedEmails;
    const int open = run.OpenMessage();
    const int nesting = open < 0 ? depth : run.Summaries()[static_cast<std::size_t>(open)].depth;
    if (!emails || bytes.empty() || depth >= kMaxNestingDepth || nesting >= kMaxNestingDepth) {
        return false;
    }
    return emails->ConvertEmail(run, bytes);
}

// Decodes the payload as a nested TNEF stream when it starts with the signature. True when it was
// handled as one (and so is not written as a file).
bool ProcessNestedStream(ConversionRun& run, MessageRecord& message, const Payload& payload, int depth)
{
    const auto signature = ReadU32(ByteSpan(payload.data, payload.size));
    if (depth >= kMaxNestingDepth || !signature || TNEFCheckForSignature(*signature) != 0) {
        return false;
    }
    const DecodeOptions options { run.Settings().stop,
        run.Settings().compareReaders ? &run.Comparison() : nullptr, &run.Budget() };
    TnefRecord nested = TnefRecord::DecodeMemory(ByteSpan(payload.data, payload.size), options);
    if (nested.Result() == -1) {
        return false;
    }
    nested.ReportTo(run);
    // The nested record holds its own copy of everything it needs: the parent's record lets its copy
    // of the stream go now, so that a message nested many levels deep holds about two copies at a
    // time, not one per level.
    message.ReleaseValue(*payload.holder);
    NoteReadBudget(run);
    ProcessTnefMessage(run, nested.Get(), depth + 1);
    return true;
}

} // namespace

void ProcessAttachments(ConversionRun& run, MessageRecord& message, int depth)
{
    const int codePage = MessageCodePage(message.Fields());
    int position = 0;
    std::map<std::string, int, std::less<>> objectNumbers; // OLE objects named after their kind
    for (Attachment* attachment = message.Fields().starting_attach.next; attachment && !run.StopRequested();
         attachment = attachment->next) {
        ++position;
        Payload payload;
        const bool hasPayload = ChoosePayload(*attachment, payload);
        if (hasPayload && ProcessNestedStream(run, message, payload, depth)) {
            continue;
        }
        // A message the record's reader decoded from the attachment is walked instead of a file.
        if (MessageRecord* attached = message.AttachedMessage(*attachment)) {
            if (depth < kMaxNestingDepth) {
                ProcessTnefMessage(run, *attached, depth + 1);
            }
            continue;
        }
        const int nameCodePage = AttachmentCodePage(*attachment, codePage);
        SentName sent = AttachmentName(*attachment, position, nameCodePage);
        const ByteSpan bytes(payload.data, payload.size);
        std::string fileName = ObjectFileName(*attachment, sent, bytes, nameCodePage, objectNumbers);
        if (fileName.empty()) {
            fileName = sent.name;
        } else if (sent.generated) {
            sent.name = fileName; // no name was sent: the one made for it is the only one
        }
        // An e-mail is an attached message and stays a file; other items go to the item reader.
        const AttachedItemReader* items = run.Settings().attachedItems;
        AttachedItemUse use = AttachedItemUse::File;
        if (HoldsEmail(message, *attachment, fileName) && ReadAttachedEmail(run, bytes, depth)) {
            use = AttachedItemUse::MessageAndFile;
        } else if (items) {
            use = items->Read(run, bytes, fileName, depth);
        }
        if (!hasPayload || use == AttachedItemUse::Message) {
            continue;
        }
        const std::string path = MakeOutputPath(run, fileName);
        if (path.empty()) {
            continue;
        }
        const std::uint64_t size = payload.size;
        if (!WriteProducedFile(run, path,
                std::string_view(reinterpret_cast<const char*>(payload.data), payload.size), size,
                ProducedKind::Listed, std::move(sent.name))) {
            continue;
        }
        NoteAttachedFile(run, message, *attachment, path);
    }
}
