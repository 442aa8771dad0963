// Reading an Outlook item's storages (MS-OXMSG 2.2): the message, its recipients, its attachments
// and the messages attached to it, into the record the engine walks.
#include "msgrecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <gsf/gsf-infile-msole.h>

#include "compoundfile.h"
#include "libytnef.h"
#include "mapiproplist.h"
#include "mapitags.h"
#include "message.h"
#include "messagerecord.h"
#include "msgproperties.h"
#include "recordvalues.h"
#include "textcodec.h"
#include "transportheaders.h"

namespace {

constexpr char kPropertyStream[] = "__properties_version1.0";
constexpr char kAttachmentPrefix[] = "__attach_version1.0_#";
constexpr char kRecipientPrefix[] = "__recip_version1.0_#";

// PR_ATTACH_METHOD values (MS-OXCMSG 2.2.2.9).
constexpr std::uint32_t kAttachEmbeddedMessage = 5;
constexpr std::uint32_t kAttachOle = 6;
// Render types of the TNEF attachment rendering (MS-OXTNEF 2.1.3.3.17): a file, an OLE object.
constexpr WORD kAtypFile = 1;
constexpr WORD kAtypOle = 2;

// OLE objects are copied with their storages down to this depth.
constexpr int kMaxObjectDepth = 16;

const variableLength* FindValue(MAPIProps& props, std::uint16_t type, std::uint16_t id)
{
    variableLength* value = MAPIFindProperty(&props, PROP_TAG(type, id));
    return value == MAPI_UNDEFINED || !value->data ? nullptr : value;
}

// A string property as bytes: the 8-bit form as it stands, else the UTF-8 of the Unicode form.
std::string_view FindText(MAPIProps& props, std::uint16_t id)
{
    const variableLength* value = FindValue(props, PT_STRING8, id);
    if (!value) {
        value = FindValue(props, PT_UNICODE, id);
    }
    if (!value) {
        return {};
    }
    const std::string_view text(
        reinterpret_cast<const char*>(value->data), static_cast<std::size_t>(value->size));
    return text.substr(0, text.find('\0'));
}

std::optional<std::uint32_t> FindLong(MAPIProps& props, std::uint16_t id)
{
    const variableLength* value = FindValue(props, PT_LONG, id);
    return value ? ReadU32(ByteSpan(value->data, static_cast<std::size_t>(value->size))) : std::nullopt;
}

// Text with one zero byte after it, in a buffer from malloc, as the record's fields hold text.
void StoreText(variableLength& field, std::string_view text)
{
    std::free(field.data);
    field = { static_cast<BYTE*>(std::malloc(text.size() + 1)), static_cast<int>(text.size() + 1) };
    if (!field.data) {
        field.size = 0;
        return;
    }
    text.copy(reinterpret_cast<char*>(field.data), text.size());
    field.data[text.size()] = 0;
}

// Adds a property with one value to a list that FreeOwnMapiProps frees.
bool AppendProperty(MAPIProps& props, std::uint32_t tag, variableLength value)
{
    auto* grown = static_cast<MAPIProperty*>(
        std::realloc(props.properties, (props.count + 1) * sizeof(MAPIProperty)));
    if (!grown) {
        std::free(value.data);
        return false;
    }
    props.properties = grown;
    MAPIProperty& property = props.properties[props.count];
    property = MAPIProperty {};
    property.id = tag;
    property.data = static_cast<variableLength*>(std::calloc(1, sizeof(variableLength)));
    if (!property.data) {
        std::free(value.data);
        return false;
    }
    property.data[0] = value;
    property.count = 1;
    ++props.count;
    return true;
}

// The children of a storage whose names begin with `prefix`, by the number after it (hexadecimal),
// in the order of that number.
std::vector<std::pair<unsigned long, int>> NumberedChildren(GsfInfile* storage, std::string_view prefix)
{
    std::vector<std::pair<unsigned long, int>> children;
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(storage, i);
        if (!name || std::string_view(name).substr(0, prefix.size()) != prefix) {
            continue;
        }
        children.emplace_back(std::strtoul(name + prefix.size(), nullptr, 16), i);
    }
    std::sort(children.begin(), children.end());
    return children;
}

} // namespace

const char* MsgResultText(MsgResult result)
{
    switch (result) {
    case MsgResult::Read:
        return "";
    case MsgResult::NotOutlookItem:
        return "not an Outlook item";
    case MsgResult::Damaged:
        return "the Outlook item is damaged";
    }
    return "";
}

struct MsgRecord::Reading {
    CompoundFile& file;
    NameMap names;
    std::stop_token stop;
    bool damaged = false;
    std::vector<std::string> damage {}; // the parts that `damaged` stands for, for people

    static MsgResult Decode(CompoundOpen opened, CompoundFile& file, MsgRecord& record, std::stop_token stop);

    // Reads one message storage into `into`; false when it holds no message property stream.
    // `inheritedCodePage` is the code page of the message that carries this one; 0 when it names none.
    bool ReadMessage(
        GsfInfile* storage, PropertyHeader header, MessageRecord& into, int depth, int inheritedCodePage = 0)
    {
        if (!ChildByName(storage, kPropertyStream, file)) {
            return false;
        }
        StorageProperties read = ReadStorageProperties(storage, header, names, file);
        damaged = damaged || read.damaged;
        TNEFStruct& record = into.Fields();
        record.MapiProperties = read.props;
        FillFields(record, inheritedCodePage);
        ReadRecipients(storage, into);
        ReadAttachments(storage, into, depth);
        return true;
    }

    void FillFields(TNEFStruct& record, int inheritedCodePage)
    {
        MAPIProps& props = record.MapiProperties;
        // The class as the item holds it: the record names it so (ClassNaming::Mapi).
        const std::string_view messageClass = FindText(props, mapi_tags::kPidTagMessageClass);
        messageClass.copy(record.messageClass, sizeof record.messageClass - 1);
        const variableLength* subject = FindValue(props, PT_STRING8, mapi_tags::kPidTagSubject);
        if (!subject) {
            subject = FindValue(props, PT_UNICODE, mapi_tags::kPidTagSubject);
        }
        if (subject) {
            // The subject field keeps the value's bytes whole, as the subject attribute does.
            const std::string_view text(
                reinterpret_cast<const char*>(subject->data), static_cast<std::size_t>(subject->size));
            StoreText(record.subject, text.substr(0, text.find('\0')));
        }
        // The plain-text body, which the converters take as the description, as the body attribute.
        const std::string_view body = FindText(props, mapi_tags::kPidTagBody);
        if (!body.empty()) {
            StoreText(record.body, body);
        }
        // The code page of its 8-bit strings, as a TNEF stream's attOemCodepage gives it; an attached
        // message that names none is in the one of the message that carries it.
        const int codePage = ItemCodePage(props).value_or(inheritedCodePage);
        if (codePage != 0) {
            record.CodePage = { static_cast<BYTE*>(std::malloc(4)), 4 };
            if (record.CodePage.data) {
                for (int i = 0; i < 4; ++i) {
                    record.CodePage.data[i]
                        = static_cast<BYTE>(static_cast<std::uint32_t>(codePage) >> (8 * i)); // little-endian
                }
            } else {
                record.CodePage.size = 0;
            }
        }
    }

    // The recipient storages, in the order of their numbers: each one's type and display name.
    void ReadRecipients(GsfInfile* storage, MessageRecord& into)
    {
        for (const auto& [number, index] : NumberedChildren(storage, kRecipientPrefix)) {
            GObjectPtr<GsfInput> child(gsf_infile_child_by_index(storage, index));
            GsfInfile* recipient = AsStorage(child.get());
            if (!recipient) {
                continue;
            }
            StorageProperties read = ReadStorageProperties(recipient, PropertyHeader::Other, names, file);
            damaged = damaged || read.damaged;
            into.AddRecipient({ FindLong(read.props, mapi_tags::kPidTagRecipientType).value_or(0),
                std::string(FindText(read.props, mapi_tags::kPidTagDisplayName)), SmtpAddress(read.props) });
            FreeOwnMapiProps(read.props);
        }
        AddHeaderAddresses(into, Recipient::kTo, "To");
        AddHeaderAddresses(into, Recipient::kCc, "Cc");
    }

    // A recipient's own SMTP address (MS-OXOABK 2.2.3.21, 2.2.3.14): PR_SMTP_ADDRESS, else its
    // PR_EMAIL_ADDRESS when PR_ADDRTYPE says SMTP; empty otherwise.
    static std::string SmtpAddress(MAPIProps& props)
    {
        std::string_view address = FindText(props, mapi_tags::kPidTagSmtpAddress);
        if (address.empty()) {
            const std::string_view type = FindText(props, mapi_tags::kPidTagAddressType);
            if (type.size() == 4 && (type == "SMTP" || type == "smtp")) {
                address = FindText(props, mapi_tags::kPidTagEmailAddress);
            }
        }
        return address.find('@') == std::string_view::npos ? std::string() : std::string(address);
    }

    // The addresses of the transport headers' `field` for the recipients of `type` that have none of
    // their own: each to the recipient of the same display name, or the field's one mailbox to the
    // one recipient of the type.
    static void AddHeaderAddresses(MessageRecord& into, std::uint32_t type, std::string_view field)
    {
        std::vector<Recipient*> missing;
        std::size_t ofType = 0;
        for (Recipient& recipient : into.Recipients()) {
            if (recipient.type == type) {
                ++ofType;
                if (recipient.address.empty()) {
                    missing.push_back(&recipient);
                }
            }
        }
        if (missing.empty()) {
            return;
        }
        const std::vector<HeaderMailbox> mailboxes = TransportHeaderMailboxes(into.Fields(), field);
        if (mailboxes.size() == 1 && ofType == 1) {
            missing.front()->address = mailboxes.front().address;
            return;
        }
        const int codePage = MessageCodePage(into.Fields());
        for (Recipient* recipient : missing) {
            const std::string name = DecodeMessageText(recipient->name, codePage);
            const auto same = std::find_if(mailboxes.begin(), mailboxes.end(),
                [&](const HeaderMailbox& mailbox) { return !name.empty() && mailbox.name == name; });
            if (same != mailboxes.end()) {
                recipient->address = same->address;
            }
        }
    }

    void ReadAttachments(GsfInfile* storage, MessageRecord& into, int depth)
    {
        Attachment* last = &into.Fields().starting_attach;
        for (const auto& [number, index] : NumberedChildren(storage, kAttachmentPrefix)) {
            if (stop.stop_requested() || !file.Charge(ReadBudget::kPerAttachment)) {
                return;
            }
            GObjectPtr<GsfInput> child = ChildByIndex(storage, index, file);
            GsfInfile* attachmentStorage = AsStorage(child.get());
            if (!attachmentStorage) {
                damaged = true;
                continue;
            }
            auto* attachment = static_cast<Attachment*>(std::calloc(1, sizeof(Attachment)));
            if (!attachment) {
                damaged = true;
                return;
            }
            TNEFInitAttachment(attachment);
            last->next = attachment;
            last = attachment;
            ReadAttachmentNotingDamage(attachmentStorage, *attachment, into, depth);
        }
    }

    // ReadAttachment, naming the attachment (its place in the item's tree and its file's name) when
    // something of it could not be read.
    void ReadAttachmentNotingDamage(
        GsfInfile* storage, Attachment& attachment, MessageRecord& into, int depth)
    {
        const bool before = damaged;
        const std::uint64_t unopenable = file.unopenable;
        const std::size_t notes = damage.size();
        damaged = false;
        ++attachmentsRead;
        const std::size_t number = attachmentsRead;
        ReadAttachment(storage, attachment, into, depth);
        KeepDataInPlace(storage, attachment, into);
        if (damaged || file.unopenable != unopenable) {
            damaged = true;
            std::string text = "attachment " + std::to_string(number);
            std::string_view name = FindText(attachment.MAPI, mapi_tags::kPidTagAttachLongFilename);
            if (name.empty()) {
                name = FindText(attachment.MAPI, mapi_tags::kPidTagAttachFilename);
            }
            if (!name.empty()) {
                text += " (\"" + std::string(name) + "\")";
            }
            // The innermost damaged attachment says the most; the ones holding it are not repeated.
            if (damage.size() == notes) {
                damage.push_back(std::move(text));
            }
        }
        damaged = damaged || before;
    }

    // In an item read in place, the attachment's data as a view into the item's bytes where they lie
    // whole there: the copy goes at once, so that the item nested in it holds no copy of its own.
    void KeepDataInPlace(GsfInfile* storage, Attachment& attachment, MessageRecord& into)
    {
        if (file.inPlace.empty() || !attachment.FileData.data) {
            return;
        }
        GObjectPtr<GsfInput> data = ChildByName(storage, "__substg1.0_37010102");
        const unsigned char* bytes = StreamInPlace(data.get(), file);
        if (!bytes || gsf_input_size(data.get()) != attachment.FileData.size) {
            return;
        }
        std::free(attachment.FileData.data);
        // The walk only reads attachment data; the record lets the view go, never frees it.
        attachment.FileData.data = const_cast<BYTE*>(bytes);
        into.KeepAsView(attachment.FileData);
    }

    std::size_t attachmentsRead = 0; // in the order of the walk, attached messages' ones included

    void ReadAttachment(GsfInfile* storage, Attachment& attachment, MessageRecord& into, int depth)
    {
        StorageProperties read = ReadStorageProperties(
            storage, PropertyHeader::Other, names, file, { mapi_tags::kPidTagAttachDataObject });
        damaged = damaged || read.damaged;
        attachment.MAPI = read.props;
        const std::uint32_t method = FindLong(attachment.MAPI, mapi_tags::kPidTagAttachMethod).value_or(0);
        attachment.RenderData.atyp = method == kAttachOle ? kAtypOle : kAtypFile;
        const std::string_view title = FindText(attachment.MAPI, mapi_tags::kPidTagAttachFilename);
        if (!title.empty()) {
            StoreText(attachment.Title, title);
        }
        StoreAttachmentData(storage, attachment);
        GObjectPtr<GsfInput> object = ChildByName(storage, "__substg1.0_3701000D", file);
        GsfInfile* objectStorage = AsStorage(object.get());
        if (!objectStorage) {
            return;
        }
        if (method == kAttachEmbeddedMessage || ChildByName(objectStorage, kPropertyStream)) {
            ReadAttachedMessage(objectStorage, attachment, into, depth);
        } else {
            StoreObject(objectStorage, attachment);
        }
    }

    // PR_ATTACH_DATA_BIN as the attachment's data. A stream that is there but empty keeps its buffer
    // (the zero byte after no data), as the TNEF readers keep an empty data attribute: the walk writes
    // it as a file of 0 bytes. One that cannot be read has no data.
    void StoreAttachmentData(GsfInfile* storage, Attachment& attachment)
    {
        GObjectPtr<GsfInput> data = ChildByName(storage, "__substg1.0_37010102", file);
        if (!data) {
            return;
        }
        std::size_t size = 0;
        bool ok = false;
        BYTE* bytes = ReadWholeStreamForRecord(data.get(), file, size, ok);
        damaged = damaged || !ok;
        attachment.FileData = { bytes, static_cast<int>(size) };
    }

    // An embedded message storage, read down to the walk's nesting limit, as the message that
    // `attachment` of `into` holds.
    void ReadAttachedMessage(GsfInfile* storage, const Attachment& attachment, MessageRecord& into, int depth)
    {
        if (depth + 1 > kMaxNestingDepth) {
            return;
        }
        auto nested = std::make_unique<MessageRecord>(ClassNaming::Mapi);
        const TNEFStruct& carrier = into.Fields();
        const int carrierCodePage = carrier.CodePage.size >= 4 ? MessageCodePage(carrier) : 0;
        if (!ReadMessage(storage, PropertyHeader::EmbeddedMessage, *nested, depth + 1, carrierCodePage)) {
            damaged = true;
            return;
        }
        into.AddAttachedMessage(attachment, std::move(nested));
    }

    // An OLE object's storage, as a TNEF stream holds it: PR_ATTACH_DATA_OBJ with the object's class
    // id, then the object as a compound file of its own.
    void StoreObject(GsfInfile* storage, Attachment& attachment)
    {
        const std::optional<std::vector<unsigned char>> copy = CopyStorage(storage, file, kMaxObjectDepth);
        if (!copy) {
            damaged = true;
            return;
        }
        constexpr std::size_t kClassIdSize = 16;
        variableLength value { static_cast<BYTE*>(std::calloc(kClassIdSize + copy->size(), 1)),
            static_cast<int>(kClassIdSize + copy->size()) };
        if (!value.data) {
            damaged = true;
            return;
        }
        if (GSF_IS_INFILE_MSOLE(storage)) {
            gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage), value.data);
        }
        std::memcpy(value.data + kClassIdSize, copy->data(), copy->size());
        AppendProperty(attachment.MAPI, PROP_TAG(PT_OBJECT, mapi_tags::kPidTagAttachDataObject), value);
    }
};

MsgRecord::MsgRecord()
    : m_record(std::make_unique<MessageRecord>(ClassNaming::Mapi))
{
}

MsgRecord::MsgRecord(MsgRecord&&) noexcept = default;
MsgRecord& MsgRecord::operator=(MsgRecord&&) noexcept = default;
MsgRecord::~MsgRecord() = default;

bool MsgRecord::HoldsAnything() const
{
    const TNEFStruct& message = m_record->Fields();
    return message.MapiProperties.count != 0 || message.starting_attach.next != nullptr
        || m_record->HasNamedRecipient(Recipient::kTo) || m_record->HasNamedRecipient(Recipient::kCc);
}

MsgResult MsgRecord::Reading::Decode(
    CompoundOpen opened, CompoundFile& file, MsgRecord& record, std::stop_token stop)
{
    if (opened != CompoundOpen::Opened) {
        return opened == CompoundOpen::Damaged ? MsgResult::Damaged : MsgResult::NotOutlookItem;
    }
    file.stop = stop;
    bool namesDamaged = false;
    NameMap names = ReadNameMap(file, namesDamaged);
    Reading reading { file, std::move(names), std::move(stop) };
    reading.damaged = namesDamaged;
    if (!reading.ReadMessage(file.root.get(), PropertyHeader::TopMessage, record.Get(), 0)) {
        // A message property stream that is there but cannot be opened (its sectors unreadable)
        // makes a damaged item, not a foreign compound file.
        return file.unopenable != 0 ? MsgResult::Damaged : MsgResult::NotOutlookItem;
    }
    if (!reading.damaged) {
        return MsgResult::Read;
    }
    record.m_damage = std::move(reading.damage);
    // Damage outside the attachments (the message's own streams, its recipients, its named properties)
    // is the item's own: an empty text.
    if (record.m_damage.empty() || namesDamaged) {
        record.m_damage.insert(record.m_damage.begin(), std::string());
    }
    return MsgResult::Damaged;
}

MsgRecord MsgRecord::DecodeFile(int fd, std::stop_token stop, ReadBudget* budget)
{
    MsgRecord decoded;
    CompoundFile file;
    file.budget = budget;
    decoded.m_result = Reading::Decode(OpenCompoundFile(fd, file), file, decoded, std::move(stop));
    return decoded;
}

MsgRecord MsgRecord::DecodeInPlace(ByteSpan bytes, std::stop_token stop, ReadBudget* budget)
{
    MsgRecord decoded;
    CompoundFile file;
    file.budget = budget;
    const CompoundOpen opened = OpenCompoundMemory(bytes, file);
    file.inPlace = bytes;
    decoded.m_result = Reading::Decode(opened, file, decoded, std::move(stop));
    return decoded;
}

MsgRecord MsgRecord::DecodeMemory(ByteSpan bytes, std::stop_token stop, ReadBudget* budget)
{
    MsgRecord decoded;
    CompoundFile file;
    file.budget = budget;
    decoded.m_result = Reading::Decode(OpenCompoundMemory(bytes, file), file, decoded, std::move(stop));
    return decoded;
}
