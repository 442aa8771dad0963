// vCard files of contact messages: each line present, missing and empty, the naming of the file,
// and the write switch; through real streams and the conversion run.
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "writertest.h"

using namespace tnef_fixture;
using writer_test::Conversion;
using writer_test::Convert;
using writer_test::FileExists;
using writer_test::FileTime;
using writer_test::ReadFile;
using writer_test::SplitLines;
using writer_test::TempFolder;

namespace {

using Lines = std::vector<std::string>;
using Build = std::function<void(Message&)>;

// Builds a message of the contact class and lets the case's callback add its properties before
// returning it. Every card test starts from here, since only that exact class gets a card.
Message Contact(const Build& setup)
{
    Message message;
    message.Class("IPM.Contact");
    setup(message);
    return message;
}

// The card's lines between "VERSION:2.1" and "END:VCARD", checking the fixed lines around them and
// that the card is the run's only listed file.
Lines CardBody(const Message& message, std::string* fileName = nullptr)
{
    // Each run gets its own folder, so files from earlier cases can neither clash with this run's
    // names nor be mistaken for its output.
    TempFolder temp;
    const Conversion conversion = Convert(message, temp);
    EXPECT_EQ(conversion.result, 0);
    // Any count but one is reported and gives an empty body. Going on would index a missing file
    // or read the wrong one.
    if (conversion.files.size() != 1) {
        ADD_FAILURE() << conversion.files.size() << " files listed";
        return {};
    }
    const writer_test::ListedFile& card = conversion.files.front();
    // The listed kind and size are checked against these fixed values for every card, whatever its
    // content.
    EXPECT_EQ(card.kind, 1);
    EXPECT_EQ(card.size, 0u);
    if (fileName != nullptr) {
        *fileName = card.path.substr(conversion.folder.size());
    }
    Lines lines = SplitLines(ReadFile(card.path));
    // At least three lines are required so that a card with no properties (BEGIN, VERSION, END)
    // still passes with an empty body.
    if (lines.size() < 3 || lines[0] != "BEGIN:VCARD" || lines[1] != "VERSION:2.1"
        || lines.back() != "END:VCARD") {
        ADD_FAILURE() << "not a card:\n" << ReadFile(card.path);
        return {};
    }
    // For example, BEGIN:VCARD, VERSION:2.1, FN:x, END:VCARD gives just { "FN:x" }.
    return Lines(lines.begin() + 2, lines.end() - 1);
}

// One table row: a label for failures, the callback that fills the contact, and the exact body
// lines expected.
struct LineCase {
    const char* name;
    Build setup;
    Lines expected;
};

// Each row becomes a fresh contact converted in its own folder. The row's name is streamed onto a
// failing comparison.
void CheckCases(const std::vector<LineCase>& cases)
{
    for (const LineCase& c : cases) {
        EXPECT_EQ(CardBody(Contact(c.setup)), c.expected) << c.name;
    }
}

// A value made only of its terminating zero byte. kEmpty below has no bytes at all. The tests show
// that some lines treat the two alike and some do not: both give "FN:" for the display name, yet
// neither writes a nickname line.
const ByteVector kOnlyZero { 0 };
const ByteVector kEmpty {};

TEST(VCard, IdentityLines)
{
    // The properties are added in different orders across cases, yet the card keeps one order. For
    // example, the case below sets assistant, manager, spouse and the card still lists spouse,
    // manager, assistant.
    CheckCases({
        { "no properties", [](Message&) {}, {} },
        { "display name", [](Message& m) { m.Props().String8(0x3001, "Jane Q Public"); },
            { "FN:Jane Q Public" } },
        { "empty display name", [](Message& m) { m.Props().String8Raw(0x3001, kEmpty); }, { "FN:" } },
        { "display name of only its zero", [](Message& m) { m.Props().String8Raw(0x3001, kOnlyZero); },
            { "FN:" } },
        { "long value stays on one line",
            [](Message& m) { m.Props().String8(0x3A17, std::string(400, 'x')); },
            { "TITLE:" + std::string(400, 'x') } },
        { "nickname", [](Message& m) { m.Props().String8(0x3A4F, "JJ"); }, { "NICKNAME:JJ" } },
        { "nickname of only its zero", [](Message& m) { m.Props().String8Raw(0x3A4F, kOnlyZero); }, {} },
        { "nickname of size 0", [](Message& m) { m.Props().String8Raw(0x3A4F, kEmpty); }, {} },
        { "nickname of one letter", [](Message& m) { m.Props().String8Raw(0x3A4F, { 'J' }); },
            { "NICKNAME:J" } },
        { "mailer", [](Message& m) { m.Props().NamedString8(kPsetidCommon, 0x8554, "16.0"); },
            { "MAILER:Microsoft Outlook 16.0" } },
        { "mailer of only its zero",
            [](Message& m) { m.Props().NamedString8Raw(kPsetidCommon, 0x8554, kOnlyZero); }, {} },
        { "spouse, manager, assistant",
            [](Message& m) {
                // The setters chain, so one statement fills several properties. Their order here
                // is the reverse of the card's, which pins the writer's own order.
                m.Props().String8(0x3A30, "Asst").String8(0x3A4E, "Boss").String8(0x3A48, "Sam");
            },
            { "X-EVOLUTION-SPOUSE:Sam", "X-EVOLUTION-MANAGER:Boss", "X-EVOLUTION-ASSISTANT:Asst" } },
        { "office, title, role",
            [](Message& m) {
                m.Props().String8(0x3A46, "Chemist").String8(0x3A17, "Dr").String8(0x3A19, "B12");
            },
            { "X-EVOLUTION-OFFICE:B12", "TITLE:Dr", "ROLE:Chemist" } },
        { "Windows-1252 text made UTF-8 and named so",
            [](Message& m) {
                // With code page 1252 set, the two high bytes each become a two-byte UTF-8
                // sequence and the line gains CHARSET=UTF-8. The ';', ',' and '\' characters are
                // expected to pass through unescaped.
                m.OemCodePage(1252).Props().String8(0x3A17,
                    "Gesch\xE4"
                    "ftsf\xFChrer;, \\");
            },
            { "TITLE;CHARSET=UTF-8:Gesch\xC3\xA4"
              "ftsf\xC3\xBChrer;, \\" } },
    });
}

// With no display name, the company also supplies FN. A department alone writes nothing. A company
// made only of its zero gives an empty FN but no ORG line.
TEST(VCard, OrganizationLine)
{
    CheckCases({
        { "company and department",
            [](Message& m) { m.Props().String8(0x3A18, "Sales").String8(0x3A16, "Acme"); },
            { "FN:Acme", "ORG:Acme;Sales" } },
        { "empty department",
            [](Message& m) { m.Props().String8(0x3A16, "Acme").String8Raw(0x3A18, kEmpty); },
            { "FN:Acme", "ORG:Acme;" } },
        { "department of only its zero",
            [](Message& m) { m.Props().String8(0x3A16, "Acme").String8Raw(0x3A18, kOnlyZero); },
            { "FN:Acme", "ORG:Acme;" } },
        { "no department", [](Message& m) { m.Props().String8(0x3A16, "Acme"); }, { "FN:Acme", "ORG:Acme" } },
        { "department without company", [](Message& m) { m.Props().String8(0x3A18, "Sales"); }, {} },
        { "company of only its zero",
            [](Message& m) { m.Props().String8Raw(0x3A16, kOnlyZero).String8(0x3A18, "Sales"); }, { "FN:" } },
    });
}

// A body property gives a plain NOTE line. The body attribute gives a quoted-printable NOTE line,
// where '=' becomes =3D and CR LF becomes =0D=0A. When both are set, the property's line comes
// first.
TEST(VCard, NoteLines)
{
    CheckCases({
        { "body property", [](Message& m) { m.Props().String8(0x1000, "Met at the fair"); },
            { "NOTE:Met at the fair" } },
        { "body property of only its zero", [](Message& m) { m.Props().String8Raw(0x1000, kOnlyZero); }, {} },
        { "body attribute", [](Message& m) { m.Body("a=b\r\nc"); },
            { "NOTE;QUOTED-PRINTABLE:a=3Db=0D=0Ac" } },
        { "body attribute of only its zero", [](Message& m) { m.Body(""); }, { "NOTE;QUOTED-PRINTABLE:" } },
        { "both, property first", [](Message& m) { m.Body("attr").Props().String8(0x1000, "prop"); },
            { "NOTE:prop", "NOTE;QUOTED-PRINTABLE:attr" } },
    });
}

// ADR components run PO box, an always-empty part, street, city, region, postal code, country. Any
// one part, even an empty one, is enough to write its block.
TEST(VCard, AddressLines)
{
    CheckCases({
        { "only the work city", [](Message& m) { m.Props().String8(0x3A27, "Paris"); },
            { "ADR;QUOTED-PRINTABLE;WORK:;;;Paris;;;" } },
        { "every work part, in component order",
            [](Message& m) {
                // The parts are set in scrambled order to show that the component order comes from
                // the writer, not from insertion.
                m.Props()
                    .String8(0x3A26, "France")
                    .String8(0x3A2A, "75001")
                    .String8(0x3A28, "IDF")
                    .String8(0x3A27, "Paris")
                    .String8(0x3A29, "1 Rue")
                    .String8(0x3A2B, "PO 9");
            },
            { "ADR;QUOTED-PRINTABLE;WORK:PO 9;;1 Rue;Paris;IDF;75001;France" } },
        { "street with a line break", [](Message& m) { m.Props().String8(0x3A29, "1 Main St\r\nSuite 5"); },
            { "ADR;QUOTED-PRINTABLE;WORK:;;1 Main St=0D=0ASuite 5;;;;" } },
        { "an empty part is enough", [](Message& m) { m.Props().String8Raw(0x3A2A, kEmpty); },
            { "ADR;QUOTED-PRINTABLE;WORK:;;;;;;" } },
        { "work label without work parts",
            [](Message& m) { m.Props().NamedString8(kPsetidAddress, 0x801B, "L"); }, {} },
        { "work address and label",
            [](Message& m) {
                // A label is written only after its block's ADR line and only when that block has
                // some part. The case above shows that a label alone writes nothing.
                m.Props().NamedString8(kPsetidAddress, 0x801B, "1 Rue\r\nParis").String8(0x3A27, "Paris");
            },
            { "ADR;QUOTED-PRINTABLE;WORK:;;;Paris;;;", "LABEL;QUOTED-PRINTABLE;WORK:1 Rue=0D=0AParis" } },
        { "empty label is written",
            [](Message& m) {
                // An empty label still gives a LABEL line. This differs from phones and nicknames,
                // where empty values are dropped.
                m.Props().NamedString8Raw(kPsetidAddress, 0x801A, kEmpty).String8(0x3A59, "Rome");
            },
            { "ADR;QUOTED-PRINTABLE;HOME:;;;Rome;;;", "LABEL;QUOTED-PRINTABLE;HOME:" } },
        { "home address with its label",
            [](Message& m) {
                m.Props()
                    .NamedString8(kPsetidAddress, 0x801A, "Home label")
                    .String8(0x3A5E, "B1")
                    .String8(0x3A5D, "2 Via")
                    .String8(0x3A59, "Rome")
                    .String8(0x3A5C, "RM")
                    .String8(0x3A5B, "00100")
                    .String8(0x3A5A, "Italy");
            },
            { "ADR;QUOTED-PRINTABLE;HOME:B1;;2 Via;Rome;RM;00100;Italy",
                "LABEL;QUOTED-PRINTABLE;HOME:Home label" } },
        { "other address never has a label",
            [](Message& m) {
                // The other block's label property is set but produces no line; only the work and
                // home blocks carry labels.
                m.Props()
                    .String8(0x3A64, "B2")
                    .String8(0x3A63, "3 Weg")
                    .String8(0x3A5F, "Bonn")
                    .String8(0x3A62, "NRW")
                    .String8(0x3A61, "53111")
                    .String8(0x3A60, "DE")
                    .NamedString8(kPsetidAddress, 0x801C, "other label");
            },
            { "ADR;QUOTED-PRINTABLE;OTHER:B2;;3 Weg;Bonn;NRW;53111;DE" } },
        { "three blocks in order work, home, other",
            [](Message& m) { m.Props().String8(0x3A5F, "O").String8(0x3A59, "H").String8(0x3A27, "W"); },
            { "ADR;QUOTED-PRINTABLE;WORK:;;;W;;;", "ADR;QUOTED-PRINTABLE;HOME:;;;H;;;",
                "ADR;QUOTED-PRINTABLE;OTHER:;;;O;;;" } },
    });
}

// The table's order is the order the card must show. Two properties both give "TEL;WORK:", so the
// head alone cannot tell those two lines apart.
TEST(VCard, TelephoneLinesInTableOrder)
{
    struct Phone {
        std::uint16_t id;
        const char* head;
    };
    const Phone phones[] = {
        { 0x3A02, "TEL;X-EVOLUTION-CALLBACK:" },
        { 0x3A1A, "TEL;PREF:" },
        { 0x3A1C, "TEL;CELL:" },
        { 0x3A1D, "TEL;X-EVOLUTION-RADIO:" },
        { 0x3A1E, "TEL;CAR:" },
        { 0x3A1F, "TEL;VOICE:" },
        { 0x3A21, "TEL;PAGER:" },
        { 0x3A2C, "TEL;X-EVOLUTION-TELEX:" },
        { 0x3A2D, "TEL;ISDN:" },
        { 0x3A2F, "TEL;HOME:" },
        { 0x3A4B, "TEL;X-EVOLUTION-TTYTDD:" },
        { 0x3A09, "TEL;HOME;VOICE:" },
        { 0x3A2E, "TEL;X-EVOLUTION-ASSISTANT:" },
        { 0x3A57, "TEL;WORK:" },
        { 0x3A08, "TEL;WORK:" },
        { 0x3A1B, "TEL;WORK;VOICE:" },
        { 0x3A23, "TEL;PREF;FAX:" },
        { 0x3A24, "TEL;WORK;FAX:" },
        { 0x3A25, "TEL;HOME;FAX:" },
    };
    // Added in reverse, so that the order of the card is the writer's own.
    Message all = Contact([&](Message& m) {
        // Adding the numbers in reverse proves the card follows the writer's table rather than the
        // order the properties were stored in.
        for (auto it = std::rbegin(phones); it != std::rend(phones); ++it) {
            // Each value is "+" and the property id in decimal, for example 0x3A1C gives "+14876".
            // This makes every line unique and tied to its id.
            m.Props().String8(it->id, "+" + std::to_string(it->id));
        }
    });
    Lines expected;
    for (const Phone& phone : phones) {
        expected.push_back(phone.head + ("+" + std::to_string(phone.id)));
    }
    EXPECT_EQ(CardBody(all), expected);

    // Each phone property on its own, empty or made only of its zero, must write no TEL line. The
    // head is streamed to name the phone on failure.
    for (const Phone& phone : phones) {
        EXPECT_EQ(CardBody(Contact([&](Message& m) { m.Props().String8Raw(phone.id, kOnlyZero); })), Lines {})
            << phone.head;
        EXPECT_EQ(CardBody(Contact([&](Message& m) { m.Props().String8Raw(phone.id, kEmpty); })), Lines {})
            << phone.head;
    }
}

// E-mail lookup tries the first address property and falls back to the second only when the first
// is absent. A first of size zero stops the search with no line. A first made only of its zero
// still writes "EMAIL:".
TEST(VCard, EmailWebAndDateLines)
{
    CheckCases({
        { "first address", [](Message& m) { m.Props().NamedString8(kPsetidAddress, 0x8083, "a@x.org"); },
            { "EMAIL:a@x.org" } },
        { "fallback when the first is absent",
            [](Message& m) { m.Props().NamedString8(kPsetidAddress, 0x8084, "b@x.org"); },
            { "EMAIL:b@x.org" } },
        { "fallback not used when the first is present",
            [](Message& m) {
                m.Props()
                    .NamedString8(kPsetidAddress, 0x8084, "b@x.org")
                    .NamedString8(kPsetidAddress, 0x8083, "a@x.org");
            },
            { "EMAIL:a@x.org" } },
        { "first of size 0 ends the search",
            [](Message& m) {
                // The fallback is set and valid here, so the empty output shows that a
                // present-but-empty first address ends the lookup.
                m.Props()
                    .NamedString8Raw(kPsetidAddress, 0x8083, kEmpty)
                    .NamedString8(kPsetidAddress, 0x8084, "b@x.org");
            },
            {} },
        { "first of only its zero is counted",
            [](Message& m) { m.Props().NamedString8Raw(kPsetidAddress, 0x8083, kOnlyZero); }, { "EMAIL:" } },
        { "three pairs in order",
            [](Message& m) {
                // The three address properties are set in reverse. The card lists them in the
                // writer's fixed order a, b, c.
                m.Props()
                    .NamedString8(kPsetidAddress, 0x80A4, "c@x")
                    .NamedString8(kPsetidAddress, 0x8093, "b@x")
                    .NamedString8(kPsetidAddress, 0x8083, "a@x");
            },
            { "EMAIL:a@x", "EMAIL:b@x", "EMAIL:c@x" } },
        { "web page and free/busy address",
            [](Message& m) {
                // URL comes before FBURL in the card regardless of the order set here.
                m.Props().NamedString8(kPsetidAddress, 0x80D8, "http://fb").String8(0x3A51, "http://home");
            },
            { "URL:http://home", "FBURL:http://fb" } },
        { "web page of only its zero",
            [](Message& m) {
                // Both web values are made only of their zero, and neither writes a line.
                m.Props().String8Raw(0x3A51, kOnlyZero).NamedString8Raw(kPsetidAddress, 0x80D8, kOnlyZero);
            },
            {} },
        { "birthday", [](Message& m) { m.Props().SysTime(0x3A42, FileTime(1970, 1, 5, 0, 0, 0)); },
            { "BDAY:1970-01-05" } },
        { "birthday late in the day stays on its date",
            [](Message& m) { m.Props().SysTime(0x3A42, FileTime(1985, 7, 31, 23, 59, 59)); },
            { "BDAY:1985-07-31" } },
        { "anniversary on the first of a month",
            [](Message& m) { m.Props().SysTime(0x3A41, FileTime(2024, 3, 1, 0, 0, 0)); },
            { "X-EVOLUTION-ANNIVERSARY:2024-03-01" } },
        { "both dates in order",
            [](Message& m) { m.Props().SysTime(0x3A41, FileTime(1900, 3, 1)).SysTime(0x3A42, 0); },
            { "BDAY:1601-01-01", "X-EVOLUTION-ANNIVERSARY:1900-03-01" } },
    });
}

// Every kind of line at once, with the properties set in roughly reverse card order. The expected
// list therefore pins the writer's full line order, and the display name decides the file name.
TEST(VCard, AllLinesInOrder)
{
    const Message message = Contact([](Message& m) {
        // The body attribute is set separately from the properties. Its NOTE line must follow the
        // property's NOTE line.
        m.Body("body");
        m.Props()
            .SysTime(0x3A41, FileTime(2001, 6, 2))
            .SysTime(0x3A42, FileTime(1970, 1, 5))
            .NamedString8(kPsetidAddress, 0x80D8, "fb")
            .String8(0x3A51, "url")
            .NamedString8(kPsetidAddress, 0x8083, "a@x")
            .String8(0x3A25, "fax")
            .String8(0x3A5F, "oc")
            .String8(0x3A59, "hc")
            .String8(0x3A27, "wc")
            .String8(0x1000, "note")
            .String8(0x3A46, "role")
            .String8(0x3A17, "title")
            .String8(0x3A19, "office")
            .String8(0x3A18, "dept")
            .String8(0x3A16, "co")
            .String8(0x3A30, "asst")
            .String8(0x3A4E, "mgr")
            .String8(0x3A48, "sp")
            .NamedString8(kPsetidCommon, 0x8554, "12")
            .String8(0x3A4F, "nick")
            .String8(0x3001, "Name");
    });
    std::string fileName;
    // The stored file time 0 is not used here. Dates print as year-month-day only, so the birthday
    // at midnight shows as 1970-01-05.
    EXPECT_EQ(CardBody(message, &fileName),
        (Lines { "FN:Name", "NICKNAME:nick", "MAILER:Microsoft Outlook 12", "X-EVOLUTION-SPOUSE:sp",
            "X-EVOLUTION-MANAGER:mgr", "X-EVOLUTION-ASSISTANT:asst", "ORG:co;dept",
            "X-EVOLUTION-OFFICE:office", "TITLE:title", "ROLE:role", "NOTE:note",
            "NOTE;QUOTED-PRINTABLE:body", "ADR;QUOTED-PRINTABLE;WORK:;;;wc;;;",
            "ADR;QUOTED-PRINTABLE;HOME:;;;hc;;;", "ADR;QUOTED-PRINTABLE;OTHER:;;;oc;;;", "TEL;HOME;FAX:fax",
            "EMAIL:a@x", "URL:url", "FBURL:fb", "BDAY:1970-01-05", "X-EVOLUTION-ANNIVERSARY:2001-06-02" }));
    EXPECT_EQ(fileName, "Name.vcf");
}

// The file name comes from the first present of display name, company and subject, or "unknown".
// Spaces, slashes, backslashes and colons become '_'. A present but empty display name gives "_"
// and stops the search, even with a company and subject set.
TEST(VCard, FileNames)
{
    struct Case {
        const char* name;
        Build setup;
        std::string fileName;
        // Only a prefix of the body is checked, so each row states just the lines that show how
        // the name was chosen.
        Lines firstLines; // the card's lines after VERSION, up to the first two
    };
    // A subject made only of its zero yields "_" rather than falling through to "unknown". An
    // empty value still counts as present when naming the file.
    const Case cases[] = {
        { "nothing to name it", [](Message&) {}, "unknown.vcf", {} },
        { "subject of only its zero", [](Message& m) { m.Subject(""); }, "_.vcf", {} },
        { "display name with spaces", [](Message& m) { m.Props().String8(0x3001, "Jane Q Public"); },
            "Jane_Q_Public.vcf", { "FN:Jane Q Public" } },
        { "company name", [](Message& m) { m.Props().String8(0x3A16, "Acme Ltd"); }, "Acme_Ltd.vcf",
            { "FN:Acme Ltd", "ORG:Acme Ltd" } },
        { "display name before company",
            [](Message& m) { m.Props().String8(0x3A16, "Acme").String8(0x3001, "Jane"); }, "Jane.vcf",
            { "FN:Jane", "ORG:Acme" } },
        { "subject", [](Message& m) { m.Subject("Team list"); }, "Team_list.vcf", {} },
        { "empty display name before company and subject",
            [](Message& m) { m.Subject("S").Props().String8(0x3A16, "Acme").String8Raw(0x3001, kEmpty); },
            "_.vcf", { "FN:", "ORG:Acme" } },
        { "path characters", [](Message& m) { m.Props().String8(0x3001, "Sales/East\\West:1"); },
            "Sales_East_West_1.vcf", { "FN:Sales/East\\West:1" } },
        { "Windows-1252 name made UTF-8 in the name and the card",
            [](Message& m) { m.OemCodePage(1252).Props().String8(0x3001, "D\xF6rte"); }, "D\xC3\xB6rte.vcf",
            { "FN;CHARSET=UTF-8:D\xC3\xB6rte" } },
        { "UTF-8 name kept", [](Message& m) { m.Props().String8(0x3001, "D\xC3\xB6rte"); },
            "D\xC3\xB6rte.vcf", { "FN;CHARSET=UTF-8:D\xC3\xB6rte" } },
        { "Unicode name", [](Message& m) { m.Props().Unicode(0x3001, u"\u738B\u5C0F\u660E"); },
            "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E.vcf",
            { "FN;CHARSET=UTF-8:\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E" } },
    };
    for (const Case& c : cases) {
        std::string fileName;
        Lines body = CardBody(Contact(c.setup), &fileName);
        EXPECT_EQ(fileName, c.fileName) << c.name;
        // Truncating to the row's length compares only the leading lines. A body shorter than the
        // row keeps its size, and the comparison then fails on the missing lines.
        body.resize(std::min(body.size(), c.firstLines.size()));
        EXPECT_EQ(body, c.firstLines) << c.name;
    }
}

// Two contacts with one display name, the inner attached to the outer. The second file gets " (2)"
// before the extension instead of overwriting the first.
TEST(VCard, TwoContactsOfOneNameGiveTwoFiles)
{
    Message inner = Contact([](Message& m) { m.Props().String8(0x3001, "Jane").String8(0x3A17, "inner"); });
    Message outer = Contact([](Message& m) { m.Props().String8(0x3001, "Jane").String8(0x3A17, "outer"); });
    outer.AddAttachment().Title("contact.msg").DataMessage(inner);

    TempFolder temp;
    const Conversion conversion = Convert(outer, temp);
    ASSERT_EQ(conversion.files.size(), 2u);
    EXPECT_EQ(conversion.files[0].path, conversion.folder + "Jane.vcf");
    EXPECT_EQ(conversion.files[1].path, conversion.folder + "Jane (2).vcf");
    EXPECT_EQ(SplitLines(ReadFile(conversion.files[0].path))[3], "TITLE:outer");
    EXPECT_EQ(SplitLines(ReadFile(conversion.files[1].path))[3], "TITLE:inner");
}

// Passing 0 as the write switch still lists the card, with its name, kind and size, but creates no
// file on disk.
TEST(VCard, WriteSwitchZeroListsWithoutWriting)
{
    TempFolder temp;
    const Conversion conversion
        = Convert(Contact([](Message& m) { m.Props().String8(0x3001, "Jane Doe"); }), temp, 0);
    ASSERT_EQ(conversion.files.size(), 1u);
    EXPECT_EQ(conversion.files[0].path, conversion.folder + "Jane_Doe.vcf");
    EXPECT_EQ(conversion.files[0].kind, 1);
    EXPECT_EQ(conversion.files[0].size, 0u);
    EXPECT_FALSE(FileExists(conversion.files[0].path));
}

// The class must match exactly: a different letter case, a longer class with a suffix, or another
// class all give no files.
TEST(VCard, OnlyForTheExactClass)
{
    for (const char* messageClass : { "ipm.contact", "IPM.Contact.Special", "IPM.Note" }) {
        Message message;
        message.Class(messageClass).Props().String8(0x3001, "Jane");
        TempFolder temp;
        EXPECT_TRUE(Convert(message, temp).files.empty()) << messageClass;
    }
}

// A quoted-printable value decoded back into its bytes.
std::string DecodeQuotedPrintable(const std::string& text)
{
    // Turns each '=' followed by two hex digits into that byte and keeps every other character as
    // is. For example, "a=3Db=0D=0Ac" becomes "a=b", CR, LF, "c". An '=' without two hex digits
    // after it, such as one at the end, stays literal.
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            bytes.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            // Skips the two digits just consumed, and the loop's own increment moves past them.
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// One card line as a reader would see it: the property name, and the value after the first colon.
struct CardProperty {
    std::string name; // before the first ';' or ':'
    std::string value; // decoded when the line is quoted-printable
};

// A vCard 2.1 card read back line by line, as a reader would: one property per line.
std::vector<CardProperty> ReadCard(const std::string& text)
{
    // Each line is split at its first colon. A line with no colon counts as all name, with an
    // empty value.
    std::vector<CardProperty> properties;
    for (const std::string& line : SplitLines(text)) {
        const std::size_t colon = line.find(':');
        const std::string head = line.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
        const bool quotedPrintable = head.find(";QUOTED-PRINTABLE") != std::string::npos;
        // A quoted-printable value ending in '=' would be a soft break that joins the next line.
        // This reader does not join lines, so such a break fails the test instead of being read
        // wrongly.
        EXPECT_FALSE(quotedPrintable && !value.empty() && value.back() == '=') << "soft line break: " << line;
        properties.push_back(
            { head.substr(0, head.find(';')), quotedPrintable ? DecodeQuotedPrintable(value) : value });
    }
    return properties;
}

// Every text field is given a value holding line breaks, a fake END/BEGIN pair, a fake URL line
// and the text "=0A". The card must still list exactly its own properties and return the value
// whole.
TEST(VCard, NoValueStartsALineOrAProperty)
{
    struct Field {
        const char* what;
        std::function<void(Message&, const std::string&)> set;
        std::vector<std::string> names; // the card's properties between VERSION and END
        std::string property; // the one that carries the value
    };
    // Department and home label each also set a companion value. Without one, ORG or LABEL would
    // not be written at all, as the earlier cases show.
    const std::vector<Field> fields = {
        { "display name", [](Message& m, const std::string& v) { m.Props().String8(0x3001, v); }, { "FN" },
            "FN" },
        { "nickname", [](Message& m, const std::string& v) { m.Props().String8(0x3A4F, v); }, { "NICKNAME" },
            "NICKNAME" },
        { "mailer",
            [](Message& m, const std::string& v) { m.Props().NamedString8(kPsetidCommon, 0x8554, v); },
            { "MAILER" }, "MAILER" },
        { "spouse", [](Message& m, const std::string& v) { m.Props().String8(0x3A48, v); },
            { "X-EVOLUTION-SPOUSE" }, "X-EVOLUTION-SPOUSE" },
        { "company", [](Message& m, const std::string& v) { m.Props().String8(0x3A16, v); }, { "FN", "ORG" },
            "ORG" },
        { "department",
            [](Message& m, const std::string& v) { m.Props().String8(0x3A16, "Acme").String8(0x3A18, v); },
            { "FN", "ORG" }, "ORG" },
        { "office", [](Message& m, const std::string& v) { m.Props().String8(0x3A19, v); },
            { "X-EVOLUTION-OFFICE" }, "X-EVOLUTION-OFFICE" },
        { "title", [](Message& m, const std::string& v) { m.Props().String8(0x3A17, v); }, { "TITLE" },
            "TITLE" },
        { "profession", [](Message& m, const std::string& v) { m.Props().String8(0x3A46, v); }, { "ROLE" },
            "ROLE" },
        { "body property", [](Message& m, const std::string& v) { m.Props().String8(0x1000, v); }, { "NOTE" },
            "NOTE" },
        { "body attribute", [](Message& m, const std::string& v) { m.Body(v); }, { "NOTE" }, "NOTE" },
        { "street", [](Message& m, const std::string& v) { m.Props().String8(0x3A29, v); }, { "ADR" },
            "ADR" },
        { "home label",
            [](Message& m, const std::string& v) {
                m.Props().String8(0x3A59, "Rome").NamedString8(kPsetidAddress, 0x801A, v);
            },
            { "ADR", "LABEL" }, "LABEL" },
        { "mobile number", [](Message& m, const std::string& v) { m.Props().String8(0x3A1C, v); }, { "TEL" },
            "TEL" },
        { "fax number", [](Message& m, const std::string& v) { m.Props().String8(0x3A25, v); }, { "TEL" },
            "TEL" },
        { "e-mail address",
            [](Message& m, const std::string& v) { m.Props().NamedString8(kPsetidAddress, 0x8083, v); },
            { "EMAIL" }, "EMAIL" },
        { "web page", [](Message& m, const std::string& v) { m.Props().String8(0x3A51, v); }, { "URL" },
            "URL" },
        { "free/busy address",
            [](Message& m, const std::string& v) { m.Props().NamedString8(kPsetidAddress, 0x80D8, v); },
            { "FBURL" }, "FBURL" },
    };
    // The value is tried with CR LF, LF alone and CR alone, so each break form is checked
    // separately.
    for (const std::string lineBreak : { "\r\n", "\n", "\r" }) {
        // The literal "a=0Ab" checks that '=' is encoded on quoted-printable lines. Otherwise
        // decoding would turn it into a line feed and the value would not match.
        const std::string value = "x" + lineBreak + "END:VCARD" + lineBreak + "BEGIN:VCARD" + lineBreak
            + "URL:http://evil.example/" + lineBreak + "a=0Ab";
        for (const Field& field : fields) {
            SCOPED_TRACE(std::string(field.what)
                + (lineBreak == "\n"        ? " LF"
                        : lineBreak == "\r" ? " CR"
                                            : " CR LF"));
            TempFolder temp;
            const Conversion conversion = Convert(Contact([&](Message& m) { field.set(m, value); }), temp);
            ASSERT_EQ(conversion.files.size(), 1u);
            const std::vector<CardProperty> card = ReadCard(ReadFile(conversion.files[0].path));
            std::vector<std::string> names;
            for (const CardProperty& property : card) {
                names.push_back(property.name);
            }
            // Any break that reached the file raw would surface the injected END, BEGIN or URL as
            // properties of their own and change this list.
            std::vector<std::string> expected { "BEGIN", "VERSION" };
            expected.insert(expected.end(), field.names.begin(), field.names.end());
            expected.push_back("END");
            EXPECT_EQ(names, expected);
            // The value comes back whole, its breaks and its "=" included.
            bool found = false;
            // The whole value must be found inside one property's decoded text. A value that spans
            // lines in the file therefore fails.
            for (const CardProperty& property : card) {
                found = found
                    || (property.name == field.property && property.value.find(value) != std::string::npos);
            }
            EXPECT_TRUE(found) << ReadFile(conversion.files[0].path);
        }
    }
}

} // namespace
