// MAPI property types and ids that the engine, the fixture writer and the tests name (MS-OXCDATA
// 2.11.1, MS-OXPROPS). Free of libytnef's header, so that the fixture writer can share it.
#pragma once

#include <cstdint>

namespace mapi_tags {

// Property types.
inline constexpr std::uint16_t kPtI2 = 0x0002;
// Type codes form the low word of a tag (see Tag below); 0x0003 is a four-byte signed integer.
inline constexpr std::uint16_t kPtLong = 0x0003;
// An eight-byte IEEE 754 double. SummarizeTask passes this type to read kPidLidPercentComplete and
// copies its eight bytes into a double.
inline constexpr std::uint16_t kPtDouble = 0x0005;
inline constexpr std::uint16_t kPtBoolean = 0x000B;
inline constexpr std::uint16_t kPtObject = 0x000D;
inline constexpr std::uint16_t kPtI8 = 0x0014;
// Eight-bit text in a code page.
inline constexpr std::uint16_t kPtString8 = 0x001E;
// UTF-16LE text, which ConvertUnicodeValue turns into zero-terminated UTF-8.
inline constexpr std::uint16_t kPtUnicode = 0x001F;
// An eight-byte file time counting 100-nanosecond ticks since 1 January 1601 UTC, as FileTimeToDtr
// reads it.
inline constexpr std::uint16_t kPtSysTime = 0x0040;
inline constexpr std::uint16_t kPtBinary = 0x0102;
// Set on a type to mark it multi-valued: 0x101F is multi-valued 0x001F. The list reader clears it
// with & ~kMvFlag before storing the tag, so only the value count tells multi-valued from single.
inline constexpr std::uint16_t kMvFlag = 0x1000;

// Ordinary property ids, named as MS-OXPROPS names them.
inline constexpr std::uint16_t kPidTagImportance = 0x0017;
// Ids form the high word of a tag, so the eight-bit message class tag is Tag(kPtString8,
// kPidTagMessageClass) = 0x001A001E.
inline constexpr std::uint16_t kPidTagMessageClass = 0x001A;
// This id, kPidTagSubjectIpm, kPidTagOriginalSubject, kPidTagConversationTopic and
// kPidTagNormalizedSubject are the five ids NamesSubject accepts.
inline constexpr std::uint16_t kPidTagSubject = 0x0037;
inline constexpr std::uint16_t kPidTagSubjectIpm = 0x0038;
inline constexpr std::uint16_t kPidTagClientSubmitTime = 0x0039;
inline constexpr std::uint16_t kPidTagSentRepresentingName = 0x0042;
inline constexpr std::uint16_t kPidTagOriginalSubject = 0x0049;
inline constexpr std::uint16_t kPidTagSentRepresentingAddressType = 0x0064;
inline constexpr std::uint16_t kPidTagSentRepresentingEmailAddress = 0x0065;
inline constexpr std::uint16_t kPidTagConversationTopic = 0x0070;
inline constexpr std::uint16_t kPidTagTransportMessageHeaders = 0x007D;
inline constexpr std::uint16_t kPidTagSenderName = 0x0C1A;
// Holds "TYPE:address" bytes, which Organizer splits at the first ':'.
inline constexpr std::uint16_t kPidTagSenderSearchKey = 0x0C1D;
inline constexpr std::uint16_t kPidTagSenderAddressType = 0x0C1E;
inline constexpr std::uint16_t kPidTagSenderEmailAddress = 0x0C1F;
inline constexpr std::uint16_t kPidTagRecipientType = 0x0C15;
inline constexpr std::uint16_t kPidTagDisplayCc = 0x0E03;
inline constexpr std::uint16_t kPidTagDisplayTo = 0x0E04;
inline constexpr std::uint16_t kPidTagMessageDeliveryTime = 0x0E06;
inline constexpr std::uint16_t kPidTagNormalizedSubject = 0x0E1D;
// AddMeetingResponse takes the responder's comment from this property before the body attribute.
inline constexpr std::uint16_t kPidTagBody = 0x1000;
inline constexpr std::uint16_t kPidTagRtfCompressed = 0x1009;
inline constexpr std::uint16_t kPidTagHtml = 0x1013; // PT_BINARY; PidTagBodyHtml is the PT_STRING8 form
inline constexpr std::uint16_t kPidTagNativeBody = 0x1016; // PT_LONG, PR_NATIVE_BODY_INFO
// SummarizeContact's first choice for the contact's name, tried before kPidTagCompanyName.
inline constexpr std::uint16_t kPidTagDisplayName = 0x3001;
inline constexpr std::uint16_t kPidTagAddressType = 0x3002;
inline constexpr std::uint16_t kPidTagEmailAddress = 0x3003;
inline constexpr std::uint16_t kPidTagCreationTime = 0x3007;
inline constexpr std::uint16_t kPidTagLastModificationTime = 0x3008;
inline constexpr std::uint16_t kPidTagAttachDataObject = 0x3701;
inline constexpr std::uint16_t kPidTagAttachExtension = 0x3703;
inline constexpr std::uint16_t kPidTagAttachFilename = 0x3704;
inline constexpr std::uint16_t kPidTagAttachMethod = 0x3705;
inline constexpr std::uint16_t kPidTagAttachLongFilename = 0x3707;
inline constexpr std::uint16_t kPidTagRenderingPosition = 0x370B;
inline constexpr std::uint16_t kPidTagAttachMimeTag = 0x370E;
inline constexpr std::uint16_t kPidTagAttachContentId = 0x3712;
inline constexpr std::uint16_t kPidTagSmtpAddress = 0x39FE;
inline constexpr std::uint16_t kPidTagInternetCodepage = 0x3FDE;
inline constexpr std::uint16_t kPidTagMessageCodepage = 0x3FFD;
inline constexpr std::uint16_t kPidTagMessageLocaleId = 0x3FF1;
// Organizer tries these two SMTP ids in this order when the search key holds a directory name.
inline constexpr std::uint16_t kPidTagSenderSmtpAddress = 0x5D01;
inline constexpr std::uint16_t kPidTagSentRepresentingSmtpAddress = 0x5D02;

// Contact properties (MS-OXOCNTC).
inline constexpr std::uint16_t kPidTagCallbackTelephoneNumber = 0x3A02;
inline constexpr std::uint16_t kPidTagBusinessTelephoneNumber = 0x3A08;
inline constexpr std::uint16_t kPidTagHomeTelephoneNumber = 0x3A09;
inline constexpr std::uint16_t kPidTagCompanyName = 0x3A16;
inline constexpr std::uint16_t kPidTagTitle = 0x3A17;
inline constexpr std::uint16_t kPidTagDepartmentName = 0x3A18;
inline constexpr std::uint16_t kPidTagOfficeLocation = 0x3A19;
inline constexpr std::uint16_t kPidTagPrimaryTelephoneNumber = 0x3A1A;
inline constexpr std::uint16_t kPidTagBusiness2TelephoneNumber = 0x3A1B;
inline constexpr std::uint16_t kPidTagMobileTelephoneNumber = 0x3A1C;
inline constexpr std::uint16_t kPidTagRadioTelephoneNumber = 0x3A1D;
inline constexpr std::uint16_t kPidTagCarTelephoneNumber = 0x3A1E;
inline constexpr std::uint16_t kPidTagOtherTelephoneNumber = 0x3A1F;
inline constexpr std::uint16_t kPidTagPagerTelephoneNumber = 0x3A21;
inline constexpr std::uint16_t kPidTagPrimaryFaxNumber = 0x3A23;
inline constexpr std::uint16_t kPidTagBusinessFaxNumber = 0x3A24;
inline constexpr std::uint16_t kPidTagHomeFaxNumber = 0x3A25;
inline constexpr std::uint16_t kPidTagCountry = 0x3A26;
inline constexpr std::uint16_t kPidTagLocality = 0x3A27;
inline constexpr std::uint16_t kPidTagStateOrProvince = 0x3A28;
inline constexpr std::uint16_t kPidTagStreetAddress = 0x3A29;
inline constexpr std::uint16_t kPidTagPostalCode = 0x3A2A;
inline constexpr std::uint16_t kPidTagPostOfficeBox = 0x3A2B;
inline constexpr std::uint16_t kPidTagTelexNumber = 0x3A2C;
inline constexpr std::uint16_t kPidTagIsdnNumber = 0x3A2D;
inline constexpr std::uint16_t kPidTagAssistantTelephoneNumber = 0x3A2E;
inline constexpr std::uint16_t kPidTagHome2TelephoneNumber = 0x3A2F;
inline constexpr std::uint16_t kPidTagAssistant = 0x3A30;
inline constexpr std::uint16_t kPidTagWeddingAnniversary = 0x3A41;
inline constexpr std::uint16_t kPidTagBirthday = 0x3A42;
inline constexpr std::uint16_t kPidTagProfession = 0x3A46;
inline constexpr std::uint16_t kPidTagSpouseName = 0x3A48;
inline constexpr std::uint16_t kPidTagTelecommunicationsDeviceForDeafTelephoneNumber = 0x3A4B;
inline constexpr std::uint16_t kPidTagManagerName = 0x3A4E;
inline constexpr std::uint16_t kPidTagNickname = 0x3A4F;
inline constexpr std::uint16_t kPidTagBusinessHomePage = 0x3A51;
inline constexpr std::uint16_t kPidTagCompanyMainTelephoneNumber = 0x3A57;
inline constexpr std::uint16_t kPidTagHomeAddressCity = 0x3A59;
inline constexpr std::uint16_t kPidTagHomeAddressCountry = 0x3A5A;
inline constexpr std::uint16_t kPidTagHomeAddressPostalCode = 0x3A5B;
inline constexpr std::uint16_t kPidTagHomeAddressStateOrProvince = 0x3A5C;
inline constexpr std::uint16_t kPidTagHomeAddressStreet = 0x3A5D;
inline constexpr std::uint16_t kPidTagHomeAddressPostOfficeBox = 0x3A5E;
inline constexpr std::uint16_t kPidTagOtherAddressCity = 0x3A5F;
inline constexpr std::uint16_t kPidTagOtherAddressCountry = 0x3A60;
inline constexpr std::uint16_t kPidTagOtherAddressPostalCode = 0x3A61;
inline constexpr std::uint16_t kPidTagOtherAddressStateOrProvince = 0x3A62;
inline constexpr std::uint16_t kPidTagOtherAddressStreet = 0x3A63;
inline constexpr std::uint16_t kPidTagOtherAddressPostOfficeBox = 0x3A64;

// Named properties, by the numeric name the engine matches whatever their property set (MS-OXPROPS;
// sets PSETID_Meeting, PSETID_Appointment, PSETID_Task, PSETID_Address, PSETID_Common).
inline constexpr std::uint16_t kPidLidWhere = 0x0002;
inline constexpr std::uint16_t kPidLidGlobalObjectId = 0x0003;
inline constexpr std::uint16_t kPidLidDayInterval = 0x0011;
inline constexpr std::uint16_t kPidLidCleanGlobalObjectId = 0x0023;
inline constexpr std::uint16_t kPidLidAppointmentMessageClass = 0x0024;
inline constexpr std::uint16_t kPidLidHomeAddress = 0x801A;
inline constexpr std::uint16_t kPidLidWorkAddress = 0x801B;
inline constexpr std::uint16_t kPidLidEmail1EmailAddress = 0x8083;
inline constexpr std::uint16_t kPidLidEmail1OriginalDisplayName = 0x8084;
inline constexpr std::uint16_t kPidLidEmail2EmailAddress = 0x8093;
inline constexpr std::uint16_t kPidLidEmail2OriginalDisplayName = 0x8094;
inline constexpr std::uint16_t kPidLidEmail3EmailAddress = 0x80A3;
inline constexpr std::uint16_t kPidLidEmail3OriginalDisplayName = 0x80A4;
inline constexpr std::uint16_t kPidLidFreeBusyLocation = 0x80D8;
// Read as a PT_LONG. Values 0 to 4 name a status in TaskStatusText (3 is "waiting on someone
// else"); larger values give an empty status.
inline constexpr std::uint16_t kPidLidTaskStatus = 0x8101;
// A double from 0.0 to 1.0 that SummarizeTask scales to a whole percent.
inline constexpr std::uint16_t kPidLidPercentComplete = 0x8102;
// Task start and due fall back to kPidLidCommonStart and kPidLidCommonEnd and keep only their
// date.
inline constexpr std::uint16_t kPidLidTaskStartDate = 0x8104;
inline constexpr std::uint16_t kPidLidTaskDueDate = 0x8105;
inline constexpr std::uint16_t kPidLidTaskOwner = 0x811F;
inline constexpr std::uint16_t kPidLidTaskLastUser = 0x8122;
inline constexpr std::uint16_t kPidLidAppointmentSequence = 0x8201;
inline constexpr std::uint16_t kPidLidAppointmentSequenceTime = 0x8202;
// The meeting location, used when kPidLidWhere is absent.
inline constexpr std::uint16_t kPidLidLocation = 0x8208;
// Meeting start and end, with kPidLidCommonStart and kPidLidCommonEnd as fallbacks.
inline constexpr std::uint16_t kPidLidAppointmentStartWhole = 0x820D;
inline constexpr std::uint16_t kPidLidAppointmentEndWhole = 0x820E;
// PT_BINARY recurrence bytes handed to DescribeRecurrence.
inline constexpr std::uint16_t kPidLidAppointmentRecur = 0x8216;
// Used for required attendees only when kPidLidToAttendeesString is absent; all three attendee
// strings are ';'-separated lists.
inline constexpr std::uint16_t kPidLidAllAttendeesString = 0x8238;
inline constexpr std::uint16_t kPidLidToAttendeesString = 0x823B;
inline constexpr std::uint16_t kPidLidCcAttendeesString = 0x823C;
inline constexpr std::uint16_t kPidLidPrivate = 0x8506;
inline constexpr std::uint16_t kPidLidCommonStart = 0x8516;
inline constexpr std::uint16_t kPidLidCommonEnd = 0x8517;
inline constexpr std::uint16_t kPidLidCurrentVersionName = 0x8554;

// Whether a property names a message that has no subject attribute: libytnef takes the first of
// PR_SUBJECT, PR_SUBJECT_IPM, PR_ORIGINAL_SUBJECT, PR_CONVERSATION_TOPIC and PR_NORMALIZED_SUBJECT in
// a property list (by the id alone, so a named property's numeric id counts too).
constexpr bool NamesSubject(std::uint32_t id)
{
    // FindSubjectProperty passes the tag's high word, so a tag of 0x0037001E gives 0x0037 and
    // matches. A named property whose numeric name is one of these five matches as well.
    return id == kPidTagSubject || id == kPidTagSubjectIpm || id == kPidTagOriginalSubject
        || id == kPidTagConversationTopic || id == kPidTagNormalizedSubject;
}

// A byte of such a property's value as it stands in the subject: zero bytes, '/' and '\' become '_'.
constexpr unsigned char SubjectByte(unsigned char byte)
{
    // Each byte maps to one byte, so the length never changes: "Q1/Q2" becomes "Q1_Q2", and a
    // value holding zero bytes yields a subject with none.
    return (byte == 0 || byte == '/' || byte == '\\') ? '_' : byte;
}

// A property tag as libytnef stores it: the id in the high word, the type in the low word.
constexpr std::uint32_t Tag(std::uint16_t type, std::uint16_t id)
{
    // The id is widened to 32 bits before the shift, since a promoted int would overflow for ids
    // of 0x8000 and up. For example, Tag(kPtUnicode, kPidTagSubject) = 0x0037 << 16 | 0x001F =
    // 0x0037001F.
    return std::uint32_t { id } << 16 | type;
}

} // namespace mapi_tags
