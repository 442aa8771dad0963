// The framing of a TNEF stream and its attribute ids (MS-OXTNEF 2.1.3), shared by the engine's reader
// and the streams the tests and benchmarks write.
#pragma once

#include <cstdint>
#include <string_view>

namespace tnef_attributes {

// Stream signature and attribute levels (MS-OXTNEF 2.1.3.1, 2.1.3.3).
inline constexpr std::uint32_t kSignature = 0x223E9F78;
// The level is the first byte of each attribute header. The reader treats a header that starts
// with either value as an attribute, even when the other bytes look like padding.
inline constexpr std::uint8_t kLevelMessage = 0x01;
inline constexpr std::uint8_t kLevelAttachment = 0x02;

// Attribute ids, type in the high word (MS-OXTNEF 2.1.3.3).
inline constexpr std::uint32_t kAttFrom = 0x00008000;
// The high word holds the type and the low word the attribute's own number. kAttSubject, for
// example, is type 0x0001 with number 0x8004. Ids must be compared whole, since numbers repeat
// across types.
inline constexpr std::uint32_t kAttSubject = 0x00018004;
inline constexpr std::uint32_t kAttDateSent = 0x00038005;
inline constexpr std::uint32_t kAttDateRecd = 0x00038006;
inline constexpr std::uint32_t kAttMessageClass = 0x00078008;
inline constexpr std::uint32_t kAttMessageId = 0x00018009;
inline constexpr std::uint32_t kAttParentId = 0x0001800A;
inline constexpr std::uint32_t kAttBody = 0x0002800C;
inline constexpr std::uint32_t kAttPriority = 0x0004800D;
// Like kAttAttachTitle through kAttAttachModifyDate, this goes to the attachment that the last
// kAttAttachRenddata started.
inline constexpr std::uint32_t kAttAttachData = 0x0006800F;
inline constexpr std::uint32_t kAttAttachTitle = 0x00018010;
inline constexpr std::uint32_t kAttAttachMetaFile = 0x00068011;
inline constexpr std::uint32_t kAttAttachCreateDate = 0x00038012;
inline constexpr std::uint32_t kAttAttachModifyDate = 0x00038013;
inline constexpr std::uint32_t kAttDateModified = 0x00038020;
inline constexpr std::uint32_t kAttAttachTransportFilename = 0x00069001;
// Each of these attributes starts a new attachment in the reader, and its bytes become that
// attachment's render data.
inline constexpr std::uint32_t kAttAttachRenddata = 0x00069002;
inline constexpr std::uint32_t kAttMapiProps = 0x00069003;
inline constexpr std::uint32_t kAttRecipTable = 0x00069004;
// This is the property list of the current attachment, read the same way as kAttMapiProps is for
// the message.
inline constexpr std::uint32_t kAttAttachment = 0x00069005;
inline constexpr std::uint32_t kAttTnefVersion = 0x00089006;
inline constexpr std::uint32_t kAttOemCodepage = 0x00069007;
// These three share low words with other attributes (0x0006, 0x0007) and differ from them only in
// type. That is why matching on the full 32 bits matters here.
inline constexpr std::uint32_t kAttOriginalMessageClass = 0x00070006;
inline constexpr std::uint32_t kAttDateStart = 0x00030006;
inline constexpr std::uint32_t kAttDateEnd = 0x00030007;

// An attribute's name in MS-OXTNEF's terms ("attBody"), for people; empty for an id it does not name.
constexpr std::string_view AttributeName(std::uint32_t id)
{
    // The names are string literals, so the returned view stays valid after the call. ChecksumText
    // prints only the hex id when the result is empty.
    switch (id) {
    case kAttFrom:
        return "attFrom";
    case kAttSubject:
        return "attSubject";
    case kAttDateSent:
        return "attDateSent";
    case kAttDateRecd:
        return "attDateRecd";
    case kAttMessageClass:
        return "attMessageClass";
    // The spelling here differs from the constant's name, as with "attMAPIProps" below. Search for
    // the string, not the constant name.
    case kAttMessageId:
        return "attMessageID";
    case kAttParentId:
        return "attParentID";
    case kAttBody:
        return "attBody";
    case kAttPriority:
        return "attPriority";
    case kAttAttachData:
        return "attAttachData";
    case kAttAttachTitle:
        return "attAttachTitle";
    case kAttAttachMetaFile:
        return "attAttachMetaFile";
    case kAttAttachCreateDate:
        return "attAttachCreateDate";
    case kAttAttachModifyDate:
        return "attAttachModifyDate";
    case kAttDateModified:
        return "attDateModified";
    case kAttAttachTransportFilename:
        return "attAttachTransportFilename";
    case kAttAttachRenddata:
        return "attAttachRenddata";
    case kAttMapiProps:
        return "attMAPIProps";
    case kAttRecipTable:
        return "attRecipTable";
    case kAttAttachment:
        return "attAttachment";
    case kAttTnefVersion:
        return "attTnefVersion";
    case kAttOemCodepage:
        return "attOemCodepage";
    case kAttOriginalMessageClass:
        return "attOriginalMessageClass";
    case kAttDateStart:
        return "attDateStart";
    case kAttDateEnd:
        return "attDateEnd";
    default:
        // An id that is not listed gives an empty name; the reader's own switch also ignores such
        // ids.
        return {};
    }
}

} // namespace tnef_attributes
