// The text of a decoded record, for comparing the two readers.
#include "recorddescribe.h"

#include <cstring>

#include "mapitags.h"

namespace {

// Writes each byte as two lowercase hex digits, high half first, with no separators, so the text
// is twice the byte count: the bytes 0x0A 0xF3 give "0af3".
void AppendHex(std::string& out, const unsigned char* bytes, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
}

// With toFirstZero the size is left out of the text and the bytes stop at the first zero. A null
// data pointer gives "null" in place of the bytes, after the size or straight after the name.
void AppendValue(std::string& out, const char* name, const variableLength& value, bool toFirstZero = false)
{
    out += name;
    if (!toFirstZero) {
        out += " size=" + std::to_string(value.size);
    }
    if (!value.data) {
        out += " null\n";
        return;
    }
    // A negative size reads as zero bytes, so neither memchr nor AppendHex touches the data.
    std::size_t size = value.size > 0 ? static_cast<std::size_t>(value.size) : 0;
    if (toFirstZero) {
        // When no zero lies within the size, every byte is written: size 4 holding "ab\0c" gives
        // "6162", while "abcd" gives "61626364".
        if (const void* zero = std::memchr(value.data, 0, size)) {
            size = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - value.data);
        }
    }
    out += ' ';
    AppendHex(out, value.data, size);
    out += '\n';
}

// Writes the object's bytes as they lie in memory, so multi-byte numbers come out in the host's
// byte order.
void AppendFixed(std::string& out, const char* name, const void* bytes, std::size_t size)
{
    out += name;
    out += ' ';
    AppendHex(out, static_cast<const unsigned char*>(bytes), size);
    out += '\n';
}

void AppendDate(std::string& out, const char* name, const dtr& date)
{
    AppendFixed(out, name, &date, sizeof date);
}

// Writes the property count, then one line per property followed by its names and values. A null
// names or values array writes none of them, though the counts line still shows how many were
// claimed.
void AppendProps(std::string& out, const MAPIProps& props)
{
    out += "props " + std::to_string(props.count) + '\n';
    for (DWORD i = 0; i < props.count; ++i) {
        const MAPIProperty& property = props.properties[i];
        // The multi-value flag is cleared, so single and multi-valued PT_UNICODE properties alike
        // are cut at their first zero.
        const bool unicode = ((property.id & 0xFFFF) & ~std::uint32_t { mapi_tags::kMvFlag }) == PT_UNICODE;
        out += " id=" + std::to_string(property.id) + " custom=" + std::to_string(property.custom)
            + " values=" + std::to_string(property.count)
            + " names=" + std::to_string(property.namedproperty);
        AppendFixed(out, " guid", property.guid, sizeof property.guid);
        for (int j = 0; property.propnames && j < property.namedproperty; ++j) {
            AppendValue(out, "  name", property.propnames[j], true);
        }
        for (ULONG j = 0; property.data && j < property.count; ++j) {
            AppendValue(out, "  value", property.data[j], unicode);
        }
    }
}

// Every attachment field is written in a fixed order. RenderData is written as its raw struct
// bytes.
void AppendAttachment(std::string& out, const Attachment& attachment)
{
    AppendDate(out, " date", attachment.Date);
    AppendValue(out, " title", attachment.Title);
    AppendValue(out, " metafile", attachment.MetaFile);
    AppendDate(out, " created", attachment.CreateDate);
    AppendDate(out, " modified", attachment.ModifyDate);
    AppendValue(out, " transport", attachment.TransportFilename);
    AppendFixed(out, " renddata", &attachment.RenderData, sizeof attachment.RenderData);
    AppendProps(out, attachment.MAPI);
    AppendValue(out, " data", attachment.FileData);
    AppendValue(out, " icon", attachment.IconData);
}

} // namespace

// Fields come in a fixed order, so two records that hold the same values give the same text.
// Attachments are numbered from 0. The list starts at the embedded starting_attach, so "attachment
// 0" is always written even for a message without attachments.
std::string DescribeRecord(const TNEFStruct& record)
{
    std::string out;
    AppendFixed(out, "version", record.version, sizeof record.version);
    AppendValue(out, "from", record.from);
    AppendValue(out, "subject", record.subject);
    AppendDate(out, "sent", record.dateSent);
    AppendDate(out, "received", record.dateReceived);
    AppendFixed(out, "status", record.messageStatus, sizeof record.messageStatus);
    AppendFixed(out, "class", record.messageClass, sizeof record.messageClass);
    AppendFixed(out, "id", record.messageID, sizeof record.messageID);
    AppendFixed(out, "parent", record.parentID, sizeof record.parentID);
    AppendFixed(out, "conversation", record.conversationID, sizeof record.conversationID);
    AppendValue(out, "body", record.body);
    AppendFixed(out, "priority", record.priority, sizeof record.priority);
    AppendDate(out, "modified", record.dateModified);
    AppendProps(out, record.MapiProperties);
    AppendValue(out, "codepage", record.CodePage);
    AppendValue(out, "original class", record.OriginalMessageClass);
    AppendValue(out, "owner", record.Owner);
    AppendValue(out, "sent for", record.SentFor);
    AppendValue(out, "delegate", record.Delegate);
    AppendDate(out, "start", record.DateStart);
    AppendDate(out, "end", record.DateEnd);
    AppendValue(out, "aid owner", record.AidOwner);
    out += "request " + std::to_string(record.RequestRes) + '\n';
    int position = 0;
    for (const Attachment* attachment = &record.starting_attach; attachment; attachment = attachment->next) {
        out += "attachment " + std::to_string(position++) + '\n';
        AppendAttachment(out, *attachment);
    }
    return out;
}
