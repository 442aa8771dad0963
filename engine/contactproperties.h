// The contact properties (MS-OXOCNTC) that both the vCard writer and the contact summary read.
#pragma once

#include <array>
#include <cstdint>

#include "mapitags.h"

namespace contact_properties {

using namespace mapi_tags;

// A contact's e-mail addresses: each PidLidEmailNEmailAddress with the property tried when it is
// absent.
inline constexpr std::array<std::array<std::uint16_t, 2>, 3> kEmailPairs { {
    { kPidLidEmail1EmailAddress, kPidLidEmail1OriginalDisplayName },
    { kPidLidEmail2EmailAddress, kPidLidEmail2OriginalDisplayName },
    { kPidLidEmail3EmailAddress, kPidLidEmail3OriginalDisplayName },
} };

struct TelephoneNumber {
    std::uint16_t id;
    const char* cardLine; // the vCard line, "%s" for the number
    const char* label; // as the summary shows it
    int shownAt; // place in the summary, which leads with the numbers most used
};

// In the order of the vCard's lines.
inline constexpr std::array<TelephoneNumber, 19> kTelephoneNumbers { {
    { kPidTagCallbackTelephoneNumber, "TEL;X-EVOLUTION-CALLBACK:%s\n", "callback", 7 },
    { kPidTagPrimaryTelephoneNumber, "TEL;PREF:%s\n", "primary", 6 },
    { kPidTagMobileTelephoneNumber, "TEL;CELL:%s\n", "mobile", 5 },
    { kPidTagRadioTelephoneNumber, "TEL;X-EVOLUTION-RADIO:%s\n", "radio", 9 },
    { kPidTagCarTelephoneNumber, "TEL;CAR:%s\n", "car", 8 },
    { kPidTagOtherTelephoneNumber, "TEL;VOICE:%s\n", "other", 10 },
    { kPidTagPagerTelephoneNumber, "TEL;PAGER:%s\n", "pager", 11 },
    { kPidTagTelexNumber, "TEL;X-EVOLUTION-TELEX:%s\n", "telex", 14 },
    { kPidTagIsdnNumber, "TEL;ISDN:%s\n", "ISDN", 13 },
    { kPidTagHome2TelephoneNumber, "TEL;HOME:%s\n", "home 2", 4 },
    { kPidTagTelecommunicationsDeviceForDeafTelephoneNumber, "TEL;X-EVOLUTION-TTYTDD:%s\n", "TTY/TDD", 15 },
    { kPidTagHomeTelephoneNumber, "TEL;HOME;VOICE:%s\n", "home", 3 },
    { kPidTagAssistantTelephoneNumber, "TEL;X-EVOLUTION-ASSISTANT:%s\n", "assistant", 12 },
    { kPidTagCompanyMainTelephoneNumber, "TEL;WORK:%s\n", "company", 2 },
    { kPidTagBusinessTelephoneNumber, "TEL;WORK:%s\n", "business", 0 },
    { kPidTagBusiness2TelephoneNumber, "TEL;WORK;VOICE:%s\n", "business 2", 1 },
    { kPidTagPrimaryFaxNumber, "TEL;PREF;FAX:%s\n", "primary fax", 18 },
    { kPidTagBusinessFaxNumber, "TEL;WORK;FAX:%s\n", "business fax", 16 },
    { kPidTagHomeFaxNumber, "TEL;HOME;FAX:%s\n", "home fax", 17 },
} };

} // namespace contact_properties
