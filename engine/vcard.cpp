// vCard 2.1 writer for contact messages.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "contactproperties.h"
#include "filetime.h"
#include "mapitags.h"
#include "messagerecord.h"
#include "producedfile.h"
#include "proptext.h"
#include "recordvalues.h"
#include "textcodec.h"
#include "writers.h"

namespace {

using namespace mapi_tags;

// One optional line of the card. named picks the lookup by named (user) property instead of by
// plain tag, and format receives the property's text at its %s.
struct PropertyLine {
    bool named;
    std::uint32_t id;
    const char* format;
};

// One address kind. Its six parts form one ADR line, and a non-zero labelId adds a LABEL line
// taken from that named property.
struct AddressBlock {
    std::string_view adrHead;
    std::array<std::uint32_t, 6> parts; // PO box, street, city, state, postal code, country
    std::uint32_t labelId; // named; 0 for none
    const char* labelHead;
};

constexpr std::array<PropertyLine, 5> kIdentityLines { {
    { false, kPidTagNickname, "NICKNAME:%s\n" },
    { true, kPidLidCurrentVersionName, "MAILER:Microsoft Outlook %s\n" },
    { false, kPidTagSpouseName, "X-EVOLUTION-SPOUSE:%s\n" },
    { false, kPidTagManagerName, "X-EVOLUTION-MANAGER:%s\n" },
    { false, kPidTagAssistant, "X-EVOLUTION-ASSISTANT:%s\n" },
} };

constexpr std::array<PropertyLine, 4> kRoleLines { {
    { false, kPidTagOfficeLocation, "X-EVOLUTION-OFFICE:%s\n" },
    { false, kPidTagTitle, "TITLE:%s\n" },
    { false, kPidTagProfession, "ROLE:%s\n" },
    { false, kPidTagBody, "NOTE:%s\n" },
} };

// The order here is the order of the ADR lines in the card. The third block has labelId 0, so it
// never writes a LABEL line.
constexpr std::array<AddressBlock, 3> kAddressBlocks { {
    { "ADR;QUOTED-PRINTABLE;WORK:",
        { kPidTagPostOfficeBox, kPidTagStreetAddress, kPidTagLocality, kPidTagStateOrProvince,
            kPidTagPostalCode, kPidTagCountry },
        kPidLidWorkAddress, "LABEL;QUOTED-PRINTABLE;WORK:" },
    { "ADR;QUOTED-PRINTABLE;HOME:",
        { kPidTagHomeAddressPostOfficeBox, kPidTagHomeAddressStreet, kPidTagHomeAddressCity,
            kPidTagHomeAddressStateOrProvince, kPidTagHomeAddressPostalCode, kPidTagHomeAddressCountry },
        kPidLidHomeAddress, "LABEL;QUOTED-PRINTABLE;HOME:" },
    { "ADR;QUOTED-PRINTABLE;OTHER:",
        { kPidTagOtherAddressPostOfficeBox, kPidTagOtherAddressStreet, kPidTagOtherAddressCity,
            kPidTagOtherAddressStateOrProvince, kPidTagOtherAddressPostalCode, kPidTagOtherAddressCountry },
        0, nullptr },
} };

// The separators after each address part: the extended address between PO box and street is always
// empty.
constexpr std::array<const char*, 6> kAddressSeparators { ";;", ";", ";", ";", ";", "\n" };

constexpr std::array<PropertyLine, 2> kWebLines { {
    { false, kPidTagBusinessHomePage, "URL:%s\n" },
    { true, kPidLidFreeBusyLocation, "FBURL:%s\n" },
} };

// Writes the lines in array order, so each table's order is the order in the card. Each line is
// written as PT_STRING8, through the named or the plain lookup as its entry says.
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

// Both parts of ORG go through here with one flag, so company and department share a single
// encoding on the line.
void WriteValue(std::FILE* file, std::string_view text, bool quotedPrintable)
{
    if (quotedPrintable) {
        WriteQuotedPrintableText(file, text);
    } else {
        WriteText(file, text);
    }
}

// ORG is written only when the company text is filled. The department follows after ';' whenever
// the property exists, so an empty department gives "ORG:Acme;".
void WriteOrganizationLine(const TNEFStruct& message, std::FILE* file)
{
    const TextProperty company = FindTextProperty(message, kPidTagCompanyName);
    if (!IsTextFilled(company)) {
        return;
    }
    const TextProperty department = FindTextProperty(message, kPidTagDepartmentName);
    const std::string companyText = TextOf(message, company);
    const std::string departmentText = TextOf(message, department);
    // A line break in either part switches the whole value to quoted-printable. Non-ASCII in
    // either part adds the UTF-8 charset parameter.
    const bool quotedPrintable = HoldsLineBreak(companyText) || HoldsLineBreak(departmentText);
    WriteText(file, "ORG");
    if (quotedPrintable) {
        WriteText(file, ";QUOTED-PRINTABLE");
    }
    if (!IsAscii(companyText) || !IsAscii(departmentText)) {
        WriteText(file, kUtf8Charset);
    }
    WriteText(file, ":");
    WriteValue(file, companyText, quotedPrintable);
    if (department) {
        WriteText(file, ";");
        WriteValue(file, departmentText, quotedPrintable);
    }
    WriteText(file, "\n");
}

// An ADR line is written when any of the six parts exists, even if its text is empty. All parts
// are written quoted-printable, since the head declares that encoding.
void WriteAddressBlock(const TNEFStruct& message, std::FILE* file, const AddressBlock& block)
{
    std::array<std::string, 6> parts {};
    bool anyPresent = false;
    bool ascii = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TextProperty part = FindTextProperty(message, block.parts[i]);
        anyPresent = anyPresent || part;
        parts[i] = WholeTextOf(message, part);
        ascii = ascii && IsAscii(parts[i]);
    }
    if (!anyPresent) {
        return;
    }
    // The head ends in ':'. That colon is cut so the charset parameter can go before it, e.g.
    // "ADR;QUOTED-PRINTABLE;WORK" then ";CHARSET=UTF-8:".
    WriteText(file, block.adrHead.substr(0, block.adrHead.size() - 1));
    WriteText(file, ascii ? ":" : ";CHARSET=UTF-8:");
    // Each part is followed by its separator, giving "box;;street;city;state;code;country" and the
    // newline.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        WriteQuotedPrintableText(file, parts[i]);
        WriteText(file, kAddressSeparators[i]);
    }
    // LABEL comes only after the ADR line it belongs to, and only for blocks that name a label
    // property.
    if (block.labelId == 0) {
        return;
    }
    if (const TextProperty label = FindUserTextProperty(message, block.labelId)) {
        WriteQuotedPrintableLine(file, block.labelHead, WholeTextOf(message, label));
    }
}

// For each pair, the first named property is used and the second only when the first is absent. A
// present but zero-length address writes nothing.
void WriteEmailLines(const TNEFStruct& message, std::FILE* file)
{
    for (const auto& pair : contact_properties::kEmailPairs) {
        TextProperty address = FindUserTextProperty(message, pair[0]);
        if (!address) {
            address = FindUserTextProperty(message, pair[1]);
        }
        if (address && address.value->size > 0) {
            WriteLineFromFormat(file, "EMAIL:%s\n", TextOf(message, address));
        }
    }
}

// The line is written only when ReadFileTime succeeds. The year is not padded and month and day
// take two digits, e.g. 1990, 3, 7 gives "1990-03-07".
void WriteDateLine(const TNEFStruct& message, std::FILE* file, std::uint32_t id, std::string_view head)
{
    dtr date {};
    if (ReadFileTime(FindProperty(message, PT_SYSTIME, id), date)) {
        WriteText(file, head);
        std::fprintf(file, "%u-%02u-%02u\n", unsigned { date.wYear }, unsigned { date.wMonth },
            unsigned { date.wDay });
    }
}

// FN comes only from the found name property. The subject and "unknown" fallbacks of WriteVCard
// name the file but never fill FN.
void WriteCard(const TNEFStruct& message, std::FILE* file, const TextProperty& name)
{
    WriteText(file, "BEGIN:VCARD\n");
    WriteText(file, "VERSION:2.1\n");
    if (name) {
        WriteLineFromFormat(file, "FN:%s\n", TextOf(message, name));
    }
    WriteLines(message, file, kIdentityLines);
    WriteOrganizationLine(message, file);
    WriteLines(message, file, kRoleLines);
    // This NOTE line comes from the body attribute, separately from the kPidTagBody line in
    // kRoleLines.
    if (!ValueBytes(&message.body).empty()) {
        WriteQuotedPrintableLine(file, "NOTE;QUOTED-PRINTABLE:", WholeAttributeText(message, message.body));
    }
    for (const AddressBlock& block : kAddressBlocks) {
        WriteAddressBlock(message, file, block);
    }
    // Telephone lines follow the shared table's order, each with its own card line format.
    for (const contact_properties::TelephoneNumber& number : contact_properties::kTelephoneNumbers) {
        WritePropertyLine(message, file, PT_STRING8, number.id, number.cardLine);
    }
    WriteEmailLines(message, file);
    WriteLines(message, file, kWebLines);
    WriteDateLine(message, file, kPidTagBirthday, "BDAY:");
    WriteDateLine(message, file, kPidTagWeddingAnniversary, "X-EVOLUTION-ANNIVERSARY:");
    WriteText(file, "END:VCARD\n");
}

} // namespace

// nameText is handed to WriteConvertedFile with ".vcf" as the name of the produced file. The
// card's text is built by WriteCard inside the callback.
void WriteVCard(ConversionRun& run, MessageRecord& record)
{
    TNEFStruct& message = record.Fields();
    // The contact's name: display name, else company name (only presence counts), else the subject,
    // else "unknown".
    TextProperty name = FindTextProperty(message, kPidTagDisplayName);
    if (!name) {
        name = FindTextProperty(message, kPidTagCompanyName);
    }
    std::string nameText;
    if (name) {
        nameText = TextOf(message, name);
    } else if (!ValueBytes(&message.subject).empty()) {
        nameText = DecodeMessageText(ValueText(&message.subject), MessageCodePage(message));
    } else {
        nameText = "unknown";
    }

    // The lambda keeps name by value and message by reference, so the record's fields must still
    // be alive when the callback runs.
    WriteConvertedFile(
        run, nameText, ".vcf", [&message, name](std::FILE* file) { WriteCard(message, file, name); });
}
