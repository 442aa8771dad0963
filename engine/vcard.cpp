// vCard 2.1 writer for contact messages.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "filetime.h"
#include "mapitags.h"
#include "producedfile.h"
#include "proptext.h"
#include "textcodec.h"
#include "writers.h"

namespace {

struct PropertyLine {
    bool named;
    std::uint32_t id;
    const char* format;
};

struct AddressBlock {
    const char* adrHead;
    std::array<std::uint32_t, 6> parts; // PO box, street, city, state, postal code, country
    std::uint32_t labelId; // named; 0 for none
    const char* labelHead;
};

constexpr std::array<PropertyLine, 5> kIdentityLines { {
    { false, 0x3A4F, "NICKNAME:%s\n" }, // PR_NICKNAME
    { true, 0x8554, "MAILER:Microsoft Outlook %s\n" }, // version of the program that saved it
    { false, 0x3A48, "X-EVOLUTION-SPOUSE:%s\n" }, // PR_SPOUSE_NAME
    { false, 0x3A4E, "X-EVOLUTION-MANAGER:%s\n" }, // PR_MANAGER_NAME
    { false, 0x3A30, "X-EVOLUTION-ASSISTANT:%s\n" }, // PR_ASSISTANT
} };

constexpr std::array<PropertyLine, 4> kRoleLines { {
    { false, 0x3A19, "X-EVOLUTION-OFFICE:%s\n" }, // PR_OFFICE_LOCATION
    { false, 0x3A17, "TITLE:%s\n" }, // PR_TITLE
    { false, 0x3A46, "ROLE:%s\n" }, // PR_PROFESSION
    { false, 0x1000, "NOTE:%s\n" }, // PR_BODY
} };

constexpr std::array<AddressBlock, 3> kAddressBlocks { {
    { "ADR;QUOTED-PRINTABLE;WORK:", { 0x3A2B, 0x3A29, 0x3A27, 0x3A28, 0x3A2A, 0x3A26 }, 0x801B,
        "LABEL;QUOTED-PRINTABLE;WORK:" },
    { "ADR;QUOTED-PRINTABLE;HOME:", { 0x3A5E, 0x3A5D, 0x3A59, 0x3A5C, 0x3A5B, 0x3A5A }, 0x801A,
        "LABEL;QUOTED-PRINTABLE;HOME:" },
    { "ADR;QUOTED-PRINTABLE;OTHER:", { 0x3A64, 0x3A63, 0x3A5F, 0x3A62, 0x3A61, 0x3A60 }, 0, nullptr },
} };

// The separators after each address part: the extended address between PO box and street is always
// empty.
constexpr std::array<const char*, 6> kAddressSeparators { ";;", ";", ";", ";", ";", "\n" };

constexpr std::array<PropertyLine, 19> kTelephoneLines { {
    { false, 0x3A02, "TEL;X-EVOLUTION-CALLBACK:%s\n" }, // PR_CALLBACK_TELEPHONE_NUMBER
    { false, 0x3A1A, "TEL;PREF:%s\n" }, // PR_PRIMARY_TELEPHONE_NUMBER
    { false, 0x3A1C, "TEL;CELL:%s\n" }, // PR_MOBILE_TELEPHONE_NUMBER
    { false, 0x3A1D, "TEL;X-EVOLUTION-RADIO:%s\n" }, // PR_RADIO_TELEPHONE_NUMBER
    { false, 0x3A1E, "TEL;CAR:%s\n" }, // PR_CAR_TELEPHONE_NUMBER
    { false, 0x3A1F, "TEL;VOICE:%s\n" }, // PR_OTHER_TELEPHONE_NUMBER
    { false, 0x3A21, "TEL;PAGER:%s\n" }, // PR_PAGER_TELEPHONE_NUMBER
    { false, 0x3A2C, "TEL;X-EVOLUTION-TELEX:%s\n" }, // PR_TELEX_NUMBER
    { false, 0x3A2D, "TEL;ISDN:%s\n" }, // PR_ISDN_NUMBER
    { false, 0x3A2F, "TEL;HOME:%s\n" }, // PR_HOME2_TELEPHONE_NUMBER
    { false, 0x3A4B, "TEL;X-EVOLUTION-TTYTDD:%s\n" }, // PR_TTYTDD_PHONE_NUMBER
    { false, 0x3A09, "TEL;HOME;VOICE:%s\n" }, // PR_HOME_TELEPHONE_NUMBER
    { false, 0x3A2E, "TEL;X-EVOLUTION-ASSISTANT:%s\n" }, // PR_ASSISTANT_TELEPHONE_NUMBER
    { false, 0x3A57, "TEL;WORK:%s\n" }, // PR_COMPANY_MAIN_PHONE_NUMBER
    { false, 0x3A08, "TEL;WORK:%s\n" }, // PR_BUSINESS_TELEPHONE_NUMBER
    { false, 0x3A1B, "TEL;WORK;VOICE:%s\n" }, // PR_BUSINESS2_TELEPHONE_NUMBER
    { false, 0x3A23, "TEL;PREF;FAX:%s\n" }, // PR_PRIMARY_FAX_NUMBER
    { false, 0x3A24, "TEL;WORK;FAX:%s\n" }, // PR_BUSINESS_FAX_NUMBER
    { false, 0x3A25, "TEL;HOME;FAX:%s\n" }, // PR_HOME_FAX_NUMBER
} };

constexpr std::array<PropertyLine, 2> kWebLines { {
    { false, 0x3A51, "URL:%s\n" }, // PR_BUSINESS_HOME_PAGE
    { true, 0x80D8, "FBURL:%s\n" }, // free/busy address
} };

// Named e-mail address properties: each first choice with the one tried when it is absent.
constexpr std::array<std::array<std::uint32_t, 2>, 3> kEmailPairs { { { 0x8083, 0x8084 }, { 0x8093, 0x8094 },
    { 0x80A3, 0x80A4 } } };

constexpr std::uint32_t kDisplayName = mapi_tags::kPrDisplayName;
constexpr std::uint32_t kCompanyName = 0x3A16; // PR_COMPANY_NAME
constexpr std::uint32_t kDepartmentName = 0x3A18; // PR_DEPARTMENT_NAME

template <std::size_t N>
void WriteLines(const TNEFStruct& message, std::FILE* file, const std::array<PropertyLine, N>& lines)
{
    for (const PropertyLine& line : lines) {
        if (line.named) {
            WriteUserPropertyLine(message, file, PT_STRING8, line.id, line.format);
        } else {
            WritePropertyLine(message, file, PT_STRING8, line.id, line.format);
        }
    }
}

void WriteValue(std::FILE* file, std::string_view text, bool quotedPrintable)
{
    if (quotedPrintable) {
        WriteQuotedPrintableText(file, text);
    } else {
        WriteText(file, text);
    }
}

void WriteOrganizationLine(const TNEFStruct& message, std::FILE* file)
{
    const variableLength* company = FindProperty(message, PT_STRING8, kCompanyName);
    if (!IsValueFilled(company)) {
        return;
    }
    const variableLength* department = FindProperty(message, PT_STRING8, kDepartmentName);
    const std::string_view companyText = ValueText(company);
    const std::string_view departmentText
        = department != nullptr ? ValueText(department) : std::string_view();
    const bool quotedPrintable = HoldsLineBreak(companyText) || HoldsLineBreak(departmentText);
    WriteText(file, quotedPrintable ? "ORG;QUOTED-PRINTABLE:" : "ORG:");
    WriteValue(file, companyText, quotedPrintable);
    if (department != nullptr) {
        WriteText(file, ";");
        WriteValue(file, departmentText, quotedPrintable);
    }
    WriteText(file, "\n");
}

void WriteAddressBlock(const TNEFStruct& message, std::FILE* file, const AddressBlock& block)
{
    std::array<const variableLength*, 6> parts {};
    bool anyPresent = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i] = FindProperty(message, PT_STRING8, block.parts[i]);
        anyPresent = anyPresent || parts[i] != nullptr;
    }
    if (!anyPresent) {
        return;
    }
    WriteText(file, block.adrHead);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] != nullptr) {
            WriteQuotedPrintable(file, *parts[i]);
        }
        WriteText(file, kAddressSeparators[i]);
    }
    if (block.labelId == 0) {
        return;
    }
    if (const variableLength* label = FindUserProperty(message, PT_STRING8, block.labelId)) {
        WriteText(file, block.labelHead);
        WriteQuotedPrintable(file, *label);
        WriteText(file, "\n");
    }
}

void WriteEmailLines(const TNEFStruct& message, std::FILE* file)
{
    for (const auto& pair : kEmailPairs) {
        const variableLength* address = FindUserProperty(message, PT_STRING8, pair[0]);
        if (address == nullptr) {
            address = FindUserProperty(message, PT_STRING8, pair[1]);
        }
        if (address != nullptr && address->size > 0) {
            WriteLineFromFormat(file, "EMAIL:%s\n", ValueText(address));
        }
    }
}

void WriteDateLine(const TNEFStruct& message, std::FILE* file, std::uint32_t id, std::string_view head)
{
    dtr date {};
    if (ReadFileTime(FindProperty(message, PT_SYSTIME, id), date)) {
        WriteText(file, head);
        std::fprintf(file, "%u-%02u-%02u\n", unsigned { date.wYear }, unsigned { date.wMonth },
            unsigned { date.wDay });
    }
}

void WriteCard(const TNEFStruct& message, std::FILE* file, const variableLength* name)
{
    WriteText(file, "BEGIN:VCARD\n");
    WriteText(file, "VERSION:2.1\n");
    if (name != nullptr) {
        WriteLineFromFormat(file, "FN:%s\n", ValueText(name));
    }
    WriteLines(message, file, kIdentityLines);
    WriteOrganizationLine(message, file);
    WriteLines(message, file, kRoleLines);
    if (!ValueBytes(&message.body).empty()) {
        WriteText(file, "NOTE;QUOTED-PRINTABLE:");
        WriteQuotedPrintable(file, message.body);
        WriteText(file, "\n");
    }
    for (const AddressBlock& block : kAddressBlocks) {
        WriteAddressBlock(message, file, block);
    }
    WriteLines(message, file, kTelephoneLines);
    WriteEmailLines(message, file);
    WriteLines(message, file, kWebLines);
    WriteDateLine(message, file, 0x3A42, "BDAY:"); // PR_BIRTHDAY
    WriteDateLine(message, file, 0x3A41, "X-EVOLUTION-ANNIVERSARY:"); // PR_WEDDING_ANNIVERSARY
    WriteText(file, "END:VCARD\n");
}

} // namespace

void WriteVCard(ConversionRun& run, TNEFStruct& message)
{
    // The contact's name: display name, else company name (only presence counts), else the subject,
    // else "unknown".
    const variableLength* name = FindProperty(message, PT_STRING8, kDisplayName);
    if (name == nullptr) {
        name = FindProperty(message, PT_STRING8, kCompanyName);
    }
    std::string nameText;
    if (name != nullptr) {
        nameText = DecodeMessageText(ValueText(name), MessageCodePage(message));
    } else if (!ValueBytes(&message.subject).empty()) {
        nameText = DecodeMessageText(ValueText(&message.subject), MessageCodePage(message));
    } else {
        nameText = "unknown";
    }

    WriteConvertedFile(
        run, nameText, ".vcf", [&message, name](std::FILE* file) { WriteCard(message, file, name); });
}
