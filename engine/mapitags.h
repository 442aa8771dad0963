// MAPI property types and ids that the engine, the fixture writer and the tests name (MS-OXCDATA
// 2.11.1, MS-OXPROPS). Free of libytnef's header, so that the fixture writer can share it.
#pragma once

#include <cstdint>

namespace mapi_tags {

// Property types.
inline constexpr std::uint16_t kPtI2 = 0x0002;
inline constexpr std::uint16_t kPtLong = 0x0003;
inline constexpr std::uint16_t kPtBoolean = 0x000B;
inline constexpr std::uint16_t kPtObject = 0x000D;
inline constexpr std::uint16_t kPtI8 = 0x0014;
inline constexpr std::uint16_t kPtString8 = 0x001E;
inline constexpr std::uint16_t kPtUnicode = 0x001F;
inline constexpr std::uint16_t kPtSysTime = 0x0040;
inline constexpr std::uint16_t kPtBinary = 0x0102;
inline constexpr std::uint16_t kMvFlag = 0x1000;

// Property ids.
inline constexpr std::uint16_t kPrSubject = 0x0037;
inline constexpr std::uint16_t kPrSubjectIpm = 0x0038;
inline constexpr std::uint16_t kPrOriginalSubject = 0x0049;
inline constexpr std::uint16_t kPrNormalizedSubject = 0x0E1D;
inline constexpr std::uint16_t kPrConversationTopic = 0x0070;
inline constexpr std::uint16_t kPrRtfCompressed = 0x1009;
inline constexpr std::uint16_t kPrDisplayName = 0x3001;
inline constexpr std::uint16_t kPrAttachDataObj = 0x3701;
inline constexpr std::uint16_t kPrAttachExtension = 0x3703;
inline constexpr std::uint16_t kPrAttachFilename = 0x3704;
inline constexpr std::uint16_t kPrAttachMethod = 0x3705;
inline constexpr std::uint16_t kPrAttachLongFilename = 0x3707;
inline constexpr std::uint16_t kPrAttachMimeTag = 0x370E;

// Whether a property names a message that has no subject attribute: libytnef takes the first of
// PR_SUBJECT, PR_SUBJECT_IPM, PR_ORIGINAL_SUBJECT, PR_CONVERSATION_TOPIC and PR_NORMALIZED_SUBJECT in
// a property list (by the id alone, so a named property's numeric id counts too).
constexpr bool NamesSubject(std::uint32_t id)
{
    return id == kPrSubject || id == kPrSubjectIpm || id == kPrOriginalSubject || id == kPrConversationTopic
        || id == kPrNormalizedSubject;
}

// A byte of such a property's value as it stands in the subject: zero bytes, '/' and '\' become '_'.
constexpr unsigned char SubjectByte(unsigned char byte)
{
    return (byte == 0 || byte == '/' || byte == '\\') ? '_' : byte;
}

// A property tag as libytnef stores it: the id in the high word, the type in the low word.
constexpr std::uint32_t Tag(std::uint16_t type, std::uint16_t id)
{
    return std::uint32_t { id } << 16 | type;
}

} // namespace mapi_tags
