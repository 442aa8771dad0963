// Choosing the reader for a stream: the scan of its headers against libytnef's limits, and the check
// of what libytnef gave.
#include "readerchoice.h"

#include <cstring>
#include <string_view>

#include "mapiproplist.h"
#include "mapitags.h"
#include "textcodec.h"
#include "tnefattributes.h"
#include "tnefreader.h"

namespace {

bool IsValueComplete(std::uint32_t type, const variableLength& value)
{
    if (value.size > 0 && value.data == nullptr) {
        return false; // a value libytnef refused to allocate
    }
    if (type != PT_UNICODE || value.size <= 0) {
        return true;
    }
    // libytnef converts into a buffer of the UTF-16 size: text longer than that loses its end, and
    // characters beyond U+FFFF come out as surrogate halves.
    const char* bytes = reinterpret_cast<const char*>(value.data);
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(value.size));
    return zero && IsValidUtf8(std::string_view(bytes, static_cast<const char*>(zero) - bytes));
}

bool AreMapiPropsComplete(const MAPIProps& props)
{
    for (DWORD i = 0; i < props.count; ++i) {
        const MAPIProperty& property = props.properties[i];
        const std::uint32_t type = (property.id & 0xFFFF) & ~std::uint32_t { mapi_tags::kMvFlag };
        // libytnef reads PT_CURRENCY and PT_APPTIME as four bytes where the stream holds eight, so
        // what follows them in the list is misread.
        if (type == PT_CURRENCY || type == PT_APPTIME) {
            return false;
        }
        for (ULONG j = 0; property.data && j < property.count; ++j) {
            if (!IsValueComplete(type, property.data[j])) {
                return false;
            }
        }
    }
    return true;
}

bool IsFieldComplete(const variableLength& field)
{
    return field.size <= 0 || field.data != nullptr;
}

// Whether the subject is libytnef's copy of a PT_UNICODE property that names it: it then holds the undefined
// bytes after the converted text.
bool IsSubjectFromUnicode(const TNEFStruct& record, const MAPIProps& props)
{
    const MAPIProperty* property = FindSubjectProperty(props);
    if (!property) {
        return false;
    }
    const variableLength& value = property->data[0];
    if ((property->id & 0xFFFF) != PT_UNICODE || value.size != record.subject.size || !value.data) {
        return false;
    }
    for (int j = 0; j < value.size; ++j) {
        if (record.subject.data[j] != mapi_tags::SubjectByte(value.data[j])) {
            return false;
        }
    }
    return true;
}

} // namespace

TnefScan ScanTnefStream(TnefSource& source, const std::stop_token& stop)
{
    using namespace tnef_attributes;
    TnefScan scan;
    const int start = ReadSignatureAndKey(source);
    if (start == kTnefNoKey) {
        scan.damage = StreamDamage { 4, "the stream ends inside its header" };
    }
    if (start == kTnefRead) {
        std::uint64_t offset = 6; // signature and key (MS-OXTNEF 2.1.3.1)
        const std::uint64_t end = offset + source.Remaining();
        AttributeHeader header;
        PaddingProbe probe;
        NextAttribute next = NextAttribute::End;
        while (!stop.stop_requested()
            && (next = NextAttributeHeader(source, offset, header, probe)) == NextAttribute::Header) {
            if (header.id == kAttAttachRenddata) {
                ++scan.attachments;
            }
            const bool text = header.id == kAttSubject || header.id == kAttAttachTitle;
            if (header.size == 0 || header.size > LibraryLimits::kAttribute
                || (text && header.size > LibraryLimits::kText)) {
                scan.beyondLibrary = true;
            }
            if (!source.Skip(std::uint64_t { header.size } + kChecksumSize)) {
                // Runs past the end: libytnef stops there too, after reading its way through
                // what the length claims.
                scan.beyondLibrary = true;
                scan.damage = StreamDamage { offset,
                    "the attribute there claims " + std::to_string(header.size)
                        + " bytes, more than the stream holds" };
                break;
            }
            offset += kAttributeHeaderSize + header.size + kChecksumSize;
        }
        const std::uint64_t left = end - offset;
        const std::string bytes = std::to_string(left) + (left == 1 ? " byte" : " bytes");
        if (!scan.damage && !stop.stop_requested() && next == NextAttribute::CutHeader) {
            scan.damage = StreamDamage { offset, "the stream ends " + bytes + " into an attribute header" };
        }
        if (!scan.damage && !stop.stop_requested() && next == NextAttribute::Padding) {
            scan.padding = StreamDamage { offset,
                bytes + " after the last attribute " + (left == 1 ? "is" : "are")
                    + " no attribute, passed over",
                StreamFault::Padding };
            // libytnef takes a header's worth of padding for an attribute, and stops there.
            scan.beyondLibrary = scan.beyondLibrary || left >= kAttributeHeaderSize;
        }
    }
    source.Rewind();
    return scan;
}

bool IsForLibrary(const TnefScan& scan)
{
    return !scan.beyondLibrary && scan.attachments <= LibraryLimits::kAttachments;
}

bool IsLibraryRecordComplete(int result, const TNEFStruct& record)
{
    if (result != 0 || !AreMapiPropsComplete(record.MapiProperties)) {
        return false;
    }
    const bool subject = record.subject.data && record.subject.size > 0;
    if (subject && IsSubjectFromUnicode(record, record.MapiProperties)) {
        return false;
    }
    for (const Attachment* attachment = &record.starting_attach; attachment; attachment = attachment->next) {
        if (!AreMapiPropsComplete(attachment->MAPI) || !IsFieldComplete(attachment->Title)
            || !IsFieldComplete(attachment->FileData)
            || (subject && IsSubjectFromUnicode(record, attachment->MAPI))) {
            return false;
        }
    }
    return true;
}
