// Attributes of a TNEF stream into libytnef's record: which attribute fills which field, and how.
#include "tnefreader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bytes.h"
#include "mapiproplist.h"
#include "mapitags.h"
#include "readerchoice.h"
#include "tnefattributes.h"

namespace {

using namespace tnef_attributes;

// Attribute framing (MS-OXTNEF 2.1.3.3).

// What mail programs append to a part they save: line ends, blanks, zero bytes.
bool IsPaddingByte(unsigned char byte)
{
    return byte == 0 || byte == '\r' || byte == '\n' || byte == ' ';
}

// The 16-bit sum of an attribute's data bytes (MS-OXTNEF 2.1.3.3). Every byte of every attachment
// passes here, so sixteen at a time where the processor sums bytes in one step.
std::uint16_t DataChecksum(ByteSpan data)
{
    std::uint64_t sum = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (; data.size() - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data.data() + at));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums))
        + static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; at < data.size(); ++at) {
        sum += data[at];
    }
    return static_cast<std::uint16_t>(sum);
}

std::string Hex(std::uint32_t value, int digits)
{
    std::array<char, 16> text {};
    std::snprintf(text.data(), text.size(), "0x%0*X", digits, value);
    return text.data();
}

// What a wrong checksum is told by: the attribute, what its data sums to and what it says.
std::string ChecksumText(std::uint32_t id, std::uint16_t sum, std::uint16_t checksum)
{
    const std::string_view name = AttributeName(id);
    std::string text = name.empty() ? "attribute " + Hex(id, 8) : std::string(name) + " (" + Hex(id, 8) + ")";
    return "the data of " + text + " sums to " + Hex(sum, 4) + ", its checksum is " + Hex(checksum, 4)
        + "; the data is used as it is";
}

struct FreeDeleter {
    void operator()(BYTE* data) const { std::free(data); }
};
using Buffer = std::unique_ptr<BYTE, FreeDeleter>;

// A value of length 0 is present and empty: its data points at a zero byte.
void Store(variableLength& field, Buffer data, std::uint32_t size)
{
    std::free(field.data);
    field.data = data.release();
    field.size = static_cast<int>(size);
}

void StoreDate(dtr& date, ByteSpan bytes)
{
    if (bytes.size() < 14) {
        return; // MS-OXTNEF 2.1.3.3: a date is seven 16-bit numbers
    }
    std::array<WORD, 7> words {};
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = *ReadU16(bytes, 2 * i);
    }
    date = { words[0], words[1], words[2], words[3], words[4], words[5], words[6] };
}

void CopyFixed(char* field, std::size_t capacity, ByteSpan bytes)
{
    std::memcpy(field, bytes.data(), bytes.size() < capacity ? bytes.size() : capacity);
}

void StorePriority(TNEFStruct& record, ByteSpan bytes)
{
    if (bytes.empty()) {
        return;
    }
    const unsigned value = bytes[0] | (bytes.size() >= 2 ? bytes[1] << 8 : 0);
    const char* text = value == 1 ? "low" : value == 2 ? "normal" : value == 3 ? "high" : "N/A";
    std::memcpy(record.priority, text, std::strlen(text) + 1);
}

void StoreVersion(TNEFStruct& record, ByteSpan bytes)
{
    if (bytes.size() != 4) {
        return;
    }
    std::snprintf(record.version, sizeof record.version, "TNEF%u.%u", unsigned { *ReadU16(bytes, 2) },
        unsigned { *ReadU16(bytes) });
}

// The subject of a message without one (MS-OXTNEF 2.1.3.3 leaves it to the property list), from
// the first property of a list that names it: the value's whole buffer, each zero byte, '/' and
// '\' made '_'.
void TakeSubjectFromList(TNEFStruct& record, const MAPIProps& props)
{
    if (record.subject.data) {
        return;
    }
    const MAPIProperty* property = FindSubjectProperty(props);
    if (!property) {
        return;
    }
    const variableLength& value = property->data[0];
    const std::size_t size = value.data ? static_cast<std::size_t>(value.size) : 0;
    Buffer copy(static_cast<BYTE*>(std::calloc(size + 1, 1)));
    if (!copy) {
        return;
    }
    for (std::size_t j = 0; j < size; ++j) {
        copy.get()[j] = mapi_tags::SubjectByte(value.data[j]);
    }
    Store(record.subject, std::move(copy), static_cast<std::uint32_t>(size));
}

void StoreList(TNEFStruct& record, MAPIProps& props, ByteSpan bytes, ReadBudget* budget)
{
    FreeOwnMapiProps(props);
    ReadMapiPropertyList(bytes, props, budget);
    TakeSubjectFromList(record, props);
}

class Reader {
public:
    Reader(TNEFStruct& record, ReadBudget* budget)
        : m_record(record)
        , m_last(&record.starting_attach)
        , m_budget(budget)
    {
    }

    // Takes one attribute's value. Attachment attributes go to the attachment that the last
    // attAttachRenddata began (before the first one, to the list head, which holds no attachment).
    void Take(std::uint32_t id, Buffer data, std::uint32_t size)
    {
        const ByteSpan bytes(data.get(), size);
        Attachment& attachment = *m_last;
        switch (id) {
        case kAttTnefVersion:
            StoreVersion(m_record, bytes);
            break;
        case kAttOemCodepage:
            Store(m_record.CodePage, std::move(data), size);
            break;
        case kAttFrom:
            Store(m_record.from, std::move(data), size);
            break;
        case kAttSubject:
            Store(m_record.subject, std::move(data), size);
            break;
        case kAttBody:
            Store(m_record.body, std::move(data), size);
            break;
        case kAttOriginalMessageClass:
            Store(m_record.OriginalMessageClass, std::move(data), size);
            break;
        case kAttDateSent:
            StoreDate(m_record.dateSent, bytes);
            break;
        case kAttDateRecd:
            StoreDate(m_record.dateReceived, bytes);
            break;
        case kAttDateModified:
            StoreDate(m_record.dateModified, bytes);
            break;
        case kAttDateStart:
            StoreDate(m_record.DateStart, bytes);
            break;
        case kAttDateEnd:
            StoreDate(m_record.DateEnd, bytes);
            break;
        case kAttMessageClass:
            // Kept zero-terminated in its fixed field.
            CopyFixed(m_record.messageClass, sizeof m_record.messageClass - 1, bytes);
            break;
        case kAttMessageId:
            CopyFixed(m_record.messageID, sizeof m_record.messageID, bytes);
            break;
        case kAttParentId:
            CopyFixed(m_record.parentID, sizeof m_record.parentID, bytes);
            break;
        case kAttPriority:
            StorePriority(m_record, bytes);
            break;
        case kAttMapiProps:
            StoreList(m_record, m_record.MapiProperties, bytes, m_budget);
            break;
        case kAttAttachRenddata:
            StartAttachment(bytes);
            break;
        case kAttAttachData:
            Store(attachment.FileData, std::move(data), size);
            break;
        case kAttAttachTitle:
            Store(attachment.Title, std::move(data), size);
            break;
        case kAttAttachMetaFile:
            Store(attachment.IconData, std::move(data), size);
            break;
        case kAttAttachCreateDate:
            StoreDate(attachment.CreateDate, bytes);
            break;
        case kAttAttachModifyDate:
            StoreDate(attachment.ModifyDate, bytes);
            break;
        case kAttAttachment:
            StoreList(m_record, attachment.MAPI, bytes, m_budget);
            break;
        default:
            break; // an attribute the record has no field for
        }
    }

private:
    // Appends in constant time: a stream may hold many thousands of attachments.
    void StartAttachment(ByteSpan bytes)
    {
        if (m_budget && !m_budget->Take(ReadBudget::kPerAttachment)) {
            return;
        }
        auto* attachment = static_cast<Attachment*>(std::calloc(1, sizeof(Attachment)));
        if (!attachment) {
            return;
        }
        TNEFInitAttachment(attachment);
        std::memcpy(&attachment->RenderData, bytes.data(),
            bytes.size() < sizeof attachment->RenderData ? bytes.size() : sizeof attachment->RenderData);
        m_last->next = attachment;
        m_last = attachment;
    }

    TNEFStruct& m_record;
    // The list's last attachment, which takes the attachment attributes (a fresh record's list head
    // before the first attAttachRenddata).
    Attachment* m_last;
    ReadBudget* m_budget;
};

void FreeValue(variableLength& value)
{
    std::free(value.data);
    value = { nullptr, 0 };
}

void FreeAttachmentFields(Attachment& attachment)
{
    FreeValue(attachment.Title);
    FreeValue(attachment.MetaFile);
    FreeValue(attachment.TransportFilename);
    FreeValue(attachment.FileData);
    FreeValue(attachment.IconData);
    FreeOwnMapiProps(attachment.MAPI);
}

} // namespace

bool ReadAttributeHeader(TnefSource& source, AttributeHeader& header)
{
    std::array<unsigned char, kAttributeHeaderSize> bytes {};
    if (!source.Read(bytes.data(), bytes.size())) {
        return false;
    }
    header.id = *ReadU32(bytes, 1); // the level byte is not needed: ids are unique
    header.size = *ReadU32(bytes, 5);
    return true;
}

NextAttribute NextAttributeHeader(
    TnefSource& source, std::uint64_t offset, AttributeHeader& header, PaddingProbe& probe)
{
    const std::uint64_t left = source.Remaining();
    if (left == 0) {
        return NextAttribute::End;
    }
    std::array<unsigned char, kAttributeHeaderSize> bytes {};
    const std::size_t size = left < bytes.size() ? static_cast<std::size_t>(left) : bytes.size();
    if (!source.Read(bytes.data(), size)) {
        return NextAttribute::End;
    }
    const bool level = bytes[0] == kLevelMessage || bytes[0] == kLevelAttachment;
    if (size < bytes.size()) {
        return level ? NextAttribute::CutHeader : NextAttribute::Padding;
    }
    header.id = *ReadU32(bytes, 1);
    header.size = *ReadU32(bytes, 5);
    const std::uint64_t after = offset + bytes.size();
    if (level || !std::all_of(bytes.begin(), bytes.end(), IsPaddingByte) || probe.notPaddingAt >= after) {
        return NextAttribute::Header;
    }
    // Nine padding bytes: padding when the rest is too, else an attribute that looks like it.
    std::array<unsigned char, 4096> chunk;
    std::uint64_t at = after;
    while (source.Remaining() > 0) {
        const std::size_t take
            = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), source.Remaining()));
        if (!source.Read(chunk.data(), take)) {
            return NextAttribute::End;
        }
        const auto other = std::find_if_not(chunk.begin(), chunk.begin() + take, IsPaddingByte);
        if (other != chunk.begin() + take) {
            probe.notPaddingAt = at + static_cast<std::uint64_t>(other - chunk.begin());
            return source.Rewind() && source.Skip(after) ? NextAttribute::Header : NextAttribute::End;
        }
        at += take;
    }
    return NextAttribute::Padding;
}

int ReadSignatureAndKey(TnefSource& source)
{
    std::array<unsigned char, 6> start {};
    if (!source.Read(start.data(), 4) || *ReadU32(start) != kSignature) {
        return kTnefNotTnef;
    }
    if (!source.Read(start.data() + 4, 2)) {
        return kTnefNoKey;
    }
    return kTnefRead;
}

int ReadTnefStream(TnefSource& source, TNEFStruct& record, const std::stop_token& stop, ReadBudget* budget,
    std::vector<StreamDamage>* checksums)
{
    if (const int start = ReadSignatureAndKey(source); start != kTnefRead) {
        return start;
    }
    Reader reader(record, budget);
    AttributeHeader header;
    PaddingProbe probe;
    std::uint64_t offset = 6; // signature and key (MS-OXTNEF 2.1.3.1)
    // Fewer bytes than a header at the end, or padding, are no attribute: the stream ends cleanly
    // there. A cancelled run stops as at the end.
    while (!stop.stop_requested() && !(budget && budget->exhausted)
        && NextAttributeHeader(source, offset, header, probe) == NextAttribute::Header) {
        // Checked before allocating: a length can never claim more than the stream holds.
        if (header.size > source.Remaining() || source.Remaining() - header.size < kChecksumSize) {
            return kTnefTruncated;
        }
        Buffer data(static_cast<BYTE*>(std::malloc(header.size + std::size_t { 1 })));
        std::array<unsigned char, kChecksumSize> checksum {};
        if (!data || !source.Read(data.get(), header.size)
            || !source.Read(checksum.data(), checksum.size())) {
            return kTnefTruncated;
        }
        data.get()[header.size] = 0;
        // An attribute whose checksum is wrong is still the sender's data, and the next attribute's
        // framing does not depend on it: it is taken, and said.
        const std::uint16_t sum = DataChecksum(ByteSpan(data.get(), header.size));
        if (checksums && sum != *ReadU16(checksum)) {
            checksums->push_back(
                { offset, ChecksumText(header.id, sum, *ReadU16(checksum)), StreamFault::Checksum });
        }
        reader.Take(header.id, std::move(data), header.size);
        offset += kAttributeHeaderSize + std::uint64_t { header.size } + kChecksumSize;
    }
    return kTnefRead;
}

void FreeOwnRecord(TNEFStruct& record)
{
    FreeValue(record.from);
    FreeValue(record.subject);
    FreeValue(record.body);
    FreeValue(record.CodePage);
    FreeValue(record.OriginalMessageClass);
    FreeValue(record.Owner);
    FreeValue(record.SentFor);
    FreeValue(record.Delegate);
    FreeValue(record.AidOwner);
    FreeOwnMapiProps(record.MapiProperties);
    FreeAttachmentFields(record.starting_attach);
    Attachment* attachment = record.starting_attach.next;
    record.starting_attach.next = nullptr;
    while (attachment) {
        Attachment* next = attachment->next;
        FreeAttachmentFields(*attachment);
        std::free(attachment);
        attachment = next;
    }
}
