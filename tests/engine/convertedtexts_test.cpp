// Texts of contacts, events and tasks in Unicode, Windows-1252 and Windows-1251, written with the
// fixture and read back from the produced files by readers of their own: the vCard line reader for
// .vcf, libical for .vcs. Every text given comes back equal, as UTF-8.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cardreader.h"
#include "icalcheck.h"
#include "writertest.h"

using namespace tnef_fixture;
using writer_test::CardValues;
using writer_test::Conversion;
using writer_test::Convert;
using writer_test::ConvertCharset;
using writer_test::ParsedCalendar;
using writer_test::ReadCard;
using writer_test::ReadFile;
using writer_test::TempFolder;

namespace {

// How the item stores its texts: PT_UNICODE, or PT_STRING8 in a Windows code page.
struct Texts {
    const char* what;
    int codePage; // 0: PT_UNICODE (the stream still names 1252)
    std::string name;
    std::string company;
    std::string department;
    std::string title;
    std::string phone;
    std::string email;
    std::string note; // with a line break
    std::string street;
    std::string city;
    std::string label; // with a line break
    std::string location;
    std::string attendeeA;
    std::string attendeeB;
    std::string topic;
    std::string body; // with a line break
};

const std::vector<Texts> kTexts = {
    { "Unicode", 0, "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", // 王小明
        "\xE6\xA0\xAA\xE5\xBC\x8F\xE4\xBC\x9A\xE7\xA4\xBE Ab", // 株式会社 Ab
        "Notenschl\xC3\xBC"
        "ssel \xF0\x9D\x84\x9E", // with U+1D11E, outside the BMP
        "\xCE\x94\xCE\xB9\xCE\xB5\xCF\x85\xCE\xB8\xCF\x85\xCE\xBD\xCF\x84\xCE\xAE\xCF\x82", // Greek
        "+81 3 1234", "\xE7\x8E\x8B@example.jp", "Erste Zeile\r\n\xF0\x9F\x98\x80 zweite",
        "1-2 \xE4\xB8\xB8\xE3\x81\xAE\xE5\x86\x85", "\xE6\x9D\xB1\xE4\xBA\xAC", "\xE4\xB8\xB8\r\nTokyo",
        "\xE4\xBC\x9A\xE8\xAD\xB0\xE5\xAE\xA4 \xF0\x9F\x8F\xA2", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E",
        "Zo\xC3\xAB \xF0\x9F\x98\x80", "\xE8\xA8\x88\xE7\x94\xBB \xF0\x9D\x84\x9E",
        "\xE6\x9C\xAC\xE6\x96\x87\r\n\xF0\x9F\x98\x80" },
    { "Windows-1252", 1252, "J\xC3\xBCrgen Gro\xC3\x9F", "M\xC3\xBCller & S\xC3\xB6hne", "Eink\xC3\xA4ufe",
        "Gesch\xC3\xA4"
        "ftsf\xC3\xBChrer",
        "+49 30 1234", "j\xC3\xBCrgen@example.de",
        "Gr\xC3\xBC\xC3\x9F"
        "e\r\n\xE2\x82\xAC 5",
        "Stra\xC3\x9F"
        "e 1",
        "K\xC3\xB6ln",
        "Stra\xC3\x9F"
        "e 1\r\nK\xC3\xB6ln",
        "Caf\xC3\xA9 M\xC3\xBCnchen", "Zo\xC3\xAB", "Ren\xC3\xA9",
        "Pr\xC3\xBC"
        "fung",
        "\xC3\x84nderung\r\nfertig" },
    { "Windows-1251", 1251, "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9", // Дмитрий
        "\xD0\x9E\xD0\x9E\xD0\x9E \xD0\xA0\xD0\xBE\xD0\xB3", "\xD0\x9E\xD1\x82\xD0\xB4\xD0\xB5\xD0\xBB",
        "\xD0\x94\xD0\xB8\xD1\x80\xD0\xB5\xD0\xBA\xD1\x82\xD0\xBE\xD1\x80", "+7 495 1234", "dima@example.ru",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n\xD0\xBC\xD0\xB8\xD1\x80",
        "\xD1\x83\xD0\xBB. \xD0\x9B\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xBD\xD0\xB0 1",
        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xD1\x83\xD0\xBB.\r\n\xD0\x9C\xD0\xBE\xD1\x81",
        "\xD0\x97\xD0\xB0\xD0\xBB 5", "\xD0\x90\xD0\xBD\xD1\x8F", "\xD0\x91\xD0\xBE\xD1\x80\xD0\xB8\xD1\x81",
        "\xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD",
        "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82\r\n\xD0\xB3\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB2" },
};

std::u16string Utf16(const std::string& utf8)
{
    // iconv output is packed two bytes at a time, low byte first, so characters outside the BMP
    // arrive as surrogate pairs. An odd trailing byte is dropped, and a failed conversion gives an
    // empty text.
    const std::string bytes = ConvertCharset(utf8, "UTF-8", "UTF-16LE");
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

// Puts each text as the item's encoding stores it.
class TextProperties {
public:
    // message.Props() is held by reference, so this object must not outlive the message. Code page
    // 0 still writes 1252 into the stream.
    TextProperties(Message& message, int codePage)
        : m_props(message.Props())
        , m_codePage(codePage)
    {
        message.OemCodePage(codePage != 0 ? static_cast<std::uint32_t>(codePage) : 1252);
    }

    // Code page 0 stores PT_UNICODE through Utf16; any other stores PT_STRING8 narrowed to that
    // code page.
    void Ordinary(std::uint16_t id, const std::string& utf8)
    {
        if (m_codePage == 0) {
            m_props.Unicode(id, Utf16(utf8));
        } else {
            m_props.String8(id, Narrow(utf8));
        }
    }

    // The same choice as Ordinary, for a property named by guid and id.
    void Named(const Guid& guid, std::uint32_t id, const std::string& utf8)
    {
        if (m_codePage == 0) {
            m_props.NamedUnicode(guid, id, Utf16(utf8));
        } else {
            m_props.NamedString8(guid, id, Narrow(utf8));
        }
    }

    std::string Narrow(const std::string& utf8) const
    {
        // iconv is given names such as "WINDOWS-1251"; a text the code page cannot hold fails the
        // test through ConvertCharset.
        return ConvertCharset(utf8, "UTF-8", "WINDOWS-" + std::to_string(m_codePage));
    }

private:
    PropertyList& m_props;
    int m_codePage;
};

// The one file of a run, or a failure.
std::string OnlyFile(const Message& message, std::string* name = nullptr)
{
    // The file is read within the return expression, before temp and its folder are destroyed.
    TempFolder temp;
    const Conversion conversion = Convert(message, temp);
    if (conversion.files.size() != 1) {
        ADD_FAILURE() << conversion.files.size() << " files listed";
        return {};
    }
    // The name is the path with the run's folder prefix cut off.
    if (name != nullptr) {
        *name = conversion.files[0].path.substr(conversion.folder.size());
    }
    return ReadFile(conversion.files[0].path);
}

// A file name made of a text: spaces become '_'.
std::string FileNameOf(std::string text, const char* extension)
{
    // Only spaces are mapped, enough for the texts in kTexts, which hold none of the other
    // characters a name replaces.
    for (char& c : text) {
        c = c == ' ' ? '_' : c;
    }
    return text + extension;
}

std::string Unfolded(std::string text)
{
    // Line breaks come back as the LF that quoted-printable and iCalendar escapes keep.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
        text.erase(at, 1);
    }
    return text;
}

TEST(ConvertedTexts, ContactsReadBackByALineReader)
{
    // For each encoding in kTexts, every text written into the contact must come back from its
    // vCard property as the same UTF-8.
    for (const Texts& t : kTexts) {
        SCOPED_TRACE(t.what);
        Message message;
        message.Class("IPM.Contact");
        TextProperties props(message, t.codePage);
        props.Ordinary(0x3001, t.name);
        props.Ordinary(0x3A16, t.company);
        props.Ordinary(0x3A18, t.department);
        props.Ordinary(0x3A17, t.title);
        props.Ordinary(0x3A08, t.phone);
        // The phone text gets " 9" appended here, so the two TEL values can be told apart by
        // parameter.
        props.Ordinary(0x3A1C, t.phone + " 9");
        props.Named(kPsetidAddress, 0x8083, t.email);
        props.Ordinary(0x1000, t.note);
        props.Ordinary(0x3A5D, t.street);
        props.Ordinary(0x3A59, t.city);
        props.Named(kPsetidAddress, 0x801A, t.label);

        std::string fileName;
        const std::string text = OnlyFile(message, &fileName);
        EXPECT_EQ(fileName, FileNameOf(t.name, ".vcf"));
        const auto card = ReadCard(text);
        EXPECT_EQ(CardValues(card, "FN"), std::vector<std::string> { t.name }) << text;
        // ORG joins company and department with ';'.
        EXPECT_EQ(CardValues(card, "ORG"), std::vector<std::string> { t.company + ";" + t.department });
        EXPECT_EQ(CardValues(card, "TITLE"), std::vector<std::string> { t.title });
        EXPECT_EQ(CardValues(card, "TEL", "WORK"), std::vector<std::string> { t.phone });
        EXPECT_EQ(CardValues(card, "TEL", "CELL"), std::vector<std::string> { t.phone + " 9" });
        EXPECT_EQ(CardValues(card, "EMAIL"), std::vector<std::string> { t.email });
        EXPECT_EQ(CardValues(card, "NOTE"), std::vector<std::string> { t.note });
        EXPECT_EQ(CardValues(card, "ADR", "HOME"),
            std::vector<std::string> { ";;" + t.street + ";" + t.city + ";;;" });
        EXPECT_EQ(CardValues(card, "LABEL", "HOME"), std::vector<std::string> { t.label });
    }
}

// The first property of this kind in the component, or a failure.
icalproperty* First(icalcomponent* component, icalproperty_kind kind)
{
    // A null component is reported as a failure instead of being dereferenced.
    icalproperty* property = component ? icalcomponent_get_first_property(component, kind) : nullptr;
    if (property == nullptr) {
        ADD_FAILURE() << "no " << icalproperty_kind_to_string(kind);
    }
    return property;
}

std::vector<std::string> AttendeeNames(icalcomponent* component)
{
    std::vector<std::string> names;
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY)) {
        icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER);
        // Each attendee reads as "CN | value"; a missing CN leaves the part before " | " empty.
        names.push_back(
            std::string(cn ? icalparameter_get_cn(cn) : "") + " | " + icalproperty_get_attendee(p));
    }
    return names;
}

TEST(ConvertedTexts, EventsReadBackByLibical)
{
    for (const Texts& t : kTexts) {
        SCOPED_TRACE(t.what);
        Message message;
        message.Class("IPM.Appointment");
        TextProperties props(message, t.codePage);
        props.Ordinary(0x0070, t.topic);
        props.Named(kPsetidAppointment, 0x8208, t.location);
        // One named property holds two names joined by "; ", which are expected back as two
        // attendees with MAILTO values, in stored order.
        props.Named(kPsetidAppointment, 0x823B, t.attendeeA + "; " + t.name);
        props.Named(kPsetidAppointment, 0x823C, t.attendeeB);

        const std::string text = OnlyFile(message);
        ParsedCalendar calendar(text);
        icalcomponent* event = calendar.Inner(ICAL_VEVENT_COMPONENT);
        ASSERT_NE(event, nullptr) << text;
        EXPECT_EQ(writer_test::ParseErrors(event), std::vector<std::string> {}) << text;
        EXPECT_STREQ(icalcomponent_get_summary(event), t.topic.c_str());
        // libical drops the space that follows the colon of the LOCATION line.
        EXPECT_STREQ(icalcomponent_get_location(event), t.location.c_str());
        const std::vector<std::string> attendees { t.attendeeA + " | MAILTO:" + t.attendeeA,
            t.name + " | MAILTO:" + t.name, t.attendeeB + " | MAILTO:" + t.attendeeB };
        EXPECT_EQ(AttendeeNames(event), attendees) << text;
    }
}

TEST(ConvertedTexts, TasksReadBackByLibical)
{
    for (const Texts& t : kTexts) {
        SCOPED_TRACE(t.what);
        Message message;
        message.Class("IPM.Task");
        TextProperties props(message, t.codePage);
        // The two trailing spaces on 0x0070 must show neither in the file name nor in the summary,
        // both of which are expected to match the plain topic.
        props.Ordinary(0x0070, t.topic + "  ");
        if (t.codePage == 0) {
            props.Ordinary(0x0037, t.topic); // PR_SUBJECT
            props.Ordinary(0x1000, t.body); // PR_BODY
        } else {
            // In a code page the subject and body go into the message's own attributes as narrowed
            // bytes.
            message.Subject(props.Narrow(t.topic)).Body(props.Narrow(t.body));
        }
        props.Named(kPsetidTask, 0x8122, t.name);
        props.Named(kPsetidTask, 0x811F, t.attendeeA + "; " + t.attendeeB);
        // 0x0E04 also carries attendeeA, yet the attendee list below must still hold just two
        // entries.
        props.Ordinary(0x0E04, t.attendeeA);

        std::string fileName;
        const std::string text = OnlyFile(message, &fileName);
        EXPECT_EQ(fileName, FileNameOf(t.topic, ".vcs"));
        ParsedCalendar calendar(text);
        icalcomponent* todo = calendar.Inner(ICAL_VTODO_COMPONENT);
        ASSERT_NE(todo, nullptr) << text;
        EXPECT_EQ(writer_test::ParseErrors(todo), std::vector<std::string> {}) << text;
        EXPECT_STREQ(icalcomponent_get_summary(todo), t.topic.c_str());
        // The description comes back with each CRLF as LF.
        EXPECT_EQ(std::string(icalcomponent_get_description(todo)), Unfolded(t.body));
        if (icalproperty* organizer = First(todo, ICAL_ORGANIZER_PROPERTY)) {
            EXPECT_EQ(std::string(icalproperty_get_organizer(organizer)), t.name);
        }
        const std::vector<std::string> attendees { t.attendeeA + " | " + t.attendeeA,
            t.attendeeB + " | " + t.attendeeB };
        EXPECT_EQ(AttendeeNames(todo), attendees) << text;
    }
}

// A zero byte inside a text ends it, in each writer: nothing after it, and no zero byte, reaches a file.
TEST(ConvertedTexts, TextsEndAtTheirFirstZero)
{
    using namespace std::string_literals;
    // The "s" literal keeps the embedded zero, so this text is 12 bytes long.
    const std::string stored = "shown\0hidden"s;
    const auto checkFile = [](const std::string& text) {
        EXPECT_EQ(text.find('\0'), std::string::npos) << text;
        EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
    };

    Message contact;
    // The body gets a terminating zero of its own as well.
    contact.Class("IPM.Contact").Body(stored + "\0"s);
    contact.Props()
        .String8(0x3001, stored)
        .String8(0x3A17, stored)
        .String8(0x3A5D, stored)
        .NamedString8(kPsetidAddress, 0x801A, stored);
    const std::string card = OnlyFile(contact);
    checkFile(card);
    const auto values = ReadCard(card);
    for (const char* name : { "FN", "TITLE", "NOTE", "LABEL" }) {
        EXPECT_EQ(CardValues(values, name), std::vector<std::string> { "shown" }) << name;
    }
    // Only the street is set, so every other ADR field is empty.
    EXPECT_EQ(CardValues(values, "ADR", "HOME"), std::vector<std::string> { ";;shown;;;;" });

    Message event;
    // The zero here sits inside the RTF body itself.
    event.Class("IPM.Appointment").RtfBody("{\\rtf1 shown\0hidden}"s);
    event.Props().String8(0x0070, stored).NamedString8(kPsetidAppointment, 0x8208, stored);
    const std::string eventText = OnlyFile(event);
    checkFile(eventText);
    ParsedCalendar eventCalendar(eventText);
    icalcomponent* vevent = eventCalendar.Inner(ICAL_VEVENT_COMPONENT);
    ASSERT_NE(vevent, nullptr) << eventText;
    EXPECT_STREQ(icalcomponent_get_summary(vevent), "shown");
    EXPECT_STREQ(icalcomponent_get_location(vevent), "shown");
    EXPECT_STREQ(icalcomponent_get_description(vevent), "shown");

    Message task;
    task.Class("IPM.Task").Subject(stored).Body(stored + "\0"s);
    // 0x0070 holds "Report", yet the summary must read "shown", so here it comes from the subject.
    task.Props().String8(0x0070, "Report");
    const std::string taskText = OnlyFile(task);
    checkFile(taskText);
    ParsedCalendar taskCalendar(taskText);
    icalcomponent* todo = taskCalendar.Inner(ICAL_VTODO_COMPONENT);
    ASSERT_NE(todo, nullptr) << taskText;
    EXPECT_STREQ(icalcomponent_get_summary(todo), "shown");
    EXPECT_STREQ(icalcomponent_get_description(todo), "shown");
}

} // namespace
