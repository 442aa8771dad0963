// E-mails as messages: each e-mail's headers, body and files, attached e-mails, and the messages of
// its TNEF parts as messages it carries, checked on the run that the report and the view are built from.
#include "conversionrun.h"
#include "convertinput.h"
#include "mimewriter.h"
#include "tempfolder.h"
#include "tnefwriter.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using mime_fixture::AttachedMessage;
using mime_fixture::Leaf;
using mime_fixture::Multipart;
using mime_fixture::Node;
using mime_fixture::TextOf;

// The text's chars are copied one by one into bytes. Used for file contents and the TNEF leaves'
// data.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Builds a note with subject "Carried" and one attachment, then wraps its stream as a base64
// application/ms-tnef part. partName reappears as the carried message's carrier in the
// expectations.
Node TnefLeaf(const char* fileName, const char* content, const char* partName = "winmail.dat")
{
    tnef_fixture::Message message;
    message.Class("IPM.Microsoft Mail.Note").Subject("Carried");
    message.AddAttachment().Title(fileName).Data(Bytes(content));
    return Leaf(message.Bytes(), "application", "ms-tnef", mime_fixture::Encoding::Base64, partName);
}

// High bytes and control bytes check that files keep binary content unchanged.
const std::string kPdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\nbinary\x01\x02\n%%EOF\n";
// Used both as the picture part's content and as the expected bytes of attachment1.png, so both
// sides are built from the same value.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";

// Only the subject is set; every other header keeps its Headers default.
mime_fixture::Headers Named(const char* subject)
{
    mime_fixture::Headers headers;
    headers.subject = subject;
    return headers;
}

// parent is an index into the run's summaries, with -1 for a top-level e-mail. carrier is the name
// of the TNEF part a message came from, and empty for e-mails.
struct ExpectedMessage {
    int parent;
    std::string messageClass;
    std::string from; // "Name <address>" or the name alone
    std::string subject;
    BodyForm form;
    // An empty piece is found at position 0 of any body, which is why it passes unchecked.
    std::string body; // a piece of the body's text; empty: not checked
    std::string carrier;
};

// name is relative to the output folder; message is the index of the summary the file belongs to;
// part is the section text the run reports.
struct ExpectedFile {
    std::string name;
    std::string bytes;
    int message;
    std::string part;
};

struct EmailCase {
    const char* name;
    std::function<std::string()> message;
    std::vector<ExpectedMessage> messages;
    // The file order must match the run's file list index for index.
    std::vector<ExpectedFile> files; // oldest first: the message's order
};

// Google Test prints a failing parameter through this, using only the case name instead of the
// std::function member.
void PrintTo(const EmailCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* kEmail = "message/rfc822";
constexpr const char* kNote = "IPM.Microsoft Mail.Note";
const std::string kAlex = "Alex Sender <alex@example.org>";

// The standalone tests below pick cases by index (1, 6 and 9), so reordering or inserting cases
// changes what they test.
const EmailCase kEmailCases[] = {
    { "text_only",
        [] {
            mime_fixture::Headers headers;
            headers.fromName = "J\xc3\xbcrgen M\xc3\xbcller";
            headers.cc = "Kim <kim@example.org>, Lee <lee@example.org>";
            // The literal is split because "\x9f" followed directly by "e" would be read as one
            // longer hex escape; splitting ends the escape and keeps "e" as a letter.
            headers.subject = "Gr\xc3\xbc\xc3\x9f"
                              "e";
            return mime_fixture::Write(TextOf("Hello there.", "plain"), headers);
        },
        { { -1, kEmail, "J\xc3\xbcrgen M\xc3\xbcller <alex@example.org>",
            "Gr\xc3\xbc\xc3\x9f"
            "e",
            BodyForm::Text, "Hello there.", "" } },
        {} },
    { "html_with_cid_picture",
        [] {
            // The picture part has no file name, so it is listed as attachment1.png under section
            // 2. The HTML body keeps its cid: reference as text.
            return mime_fixture::Write(
                Multipart("related",
                    { TextOf("<p>See <img src=\"cid:pic1@example.org\"></p>", "html"),
                        mime_fixture::WithContentId(
                            Leaf(Bytes(kPng), "image", "png", mime_fixture::Encoding::Base64),
                            "pic1@example.org") }),
                Named("Picture"));
        },
        { { -1, kEmail, kAlex, "Picture", BodyForm::Html, "cid:pic1@example.org", "" } },
        { { "attachment1.png", kPng, 0, "section 2" } } },
    { "alternative_prefers_html",
        [] {
            // Only the HTML form becomes the body. Neither alternative is listed as a file, so the
            // file list is empty.
            return mime_fixture::Write(
                Multipart(
                    "alternative", { TextOf("plain form", "plain"), TextOf("<b>rich form</b>", "html") }),
                Named("Both"));
        },
        { { -1, kEmail, kAlex, "Both", BodyForm::Html, "rich form", "" } }, {} },
    { "pdf_and_winmail_dat",
        [] {
            // The TNEF part yields message 1, whose parent is 0. Its a.txt is listed under message
            // 1 but keeps the e-mail's section 3. The TNEF part itself does not appear as a file.
            return mime_fixture::Write(
                Multipart("mixed",
                    { TextOf("See attached.", "plain"),
                        Leaf(Bytes(kPdf), "application", "pdf", mime_fixture::Encoding::Base64, "report.pdf"),
                        TnefLeaf("a.txt", "A") }),
                Named("Report"));
        },
        { { -1, kEmail, kAlex, "Report", BodyForm::Text, "See attached.", "" },
            { 0, kNote, "", "Carried", BodyForm::None, "", "winmail.dat" } },
        { { "report.pdf", kPdf, 0, "section 2" }, { "a.txt", "A", 1, "section 3" } } },
    { "two_winmail_dat_parts",
        [] {
            // With no text part the e-mail's body form is None. Each TNEF part gives its own
            // carried message, told apart by the part name as carrier.
            return mime_fixture::Write(
                Multipart("mixed", { TnefLeaf("a.txt", "A"), TnefLeaf("b.txt", "B", "second.dat") }),
                Named("Two"));
        },
        { { -1, kEmail, kAlex, "Two", BodyForm::None, "", "" },
            { 0, kNote, "", "Carried", BodyForm::None, "", "winmail.dat" },
            { 0, kNote, "", "Carried", BodyForm::None, "", "second.dat" } },
        { { "a.txt", "A", 1, "section 1" }, { "b.txt", "B", 2, "section 2" } } },
    { "attached_email_holding_winmail_dat",
        [] {
            // The summaries form a chain with depths 0, 1 and 2. The carried message's file gets
            // the nested section 2.2.
            return mime_fixture::Write(Multipart("mixed",
                                           { TextOf("Forwarding.", "plain"),
                                               AttachedMessage(Multipart("mixed",
                                                   { TextOf("Inner.", "plain"), TnefLeaf("a.txt", "A") })) }),
                Named("Fwd"));
        },
        { { -1, kEmail, kAlex, "Fwd", BodyForm::Text, "Forwarding.", "" },
            { 0, kEmail, kAlex, "Forwarded", BodyForm::Text, "Inner.", "" },
            { 1, kNote, "", "Carried", BodyForm::None, "", "winmail.dat" } },
        { { "a.txt", "A", 2, "section 2.2" } } },
    { "encoded_words_and_names_in_utf8_and_latin1",
        [] {
            // Headers use Q and B encoded words in two charsets; file names use percent-encoded
            // charset parameters and an encoded word inside a quoted name. The expectations
            // require all of them as UTF-8. The +0100 date is checked as UTC in a test below.
            return std::string("From: =?ISO-8859-1?Q?J=FCrgen_M=FCller?= <jm@example.org>\n"
                               "To: =?UTF-8?B?w4RnaXI=?= <a@example.org>\n"
                               "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= aus =?ISO-8859-1?Q?M=FCnchen?=\n"
                               "Date: Mon, 01 Jan 2024 10:00:00 +0100\n"
                               "MIME-Version: 1.0\n"
                               "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
                               "--b\n"
                               "Content-Type: text/plain; charset=ISO-8859-1\n"
                               "Content-Transfer-Encoding: quoted-printable\n\n"
                               "Gr=FC=DFe aus M=FCnchen\n"
                               "--b\n"
                               "Content-Type: application/octet-stream\n"
                               "Content-Disposition: attachment; filename*=UTF-8''%C3%BCbersicht.txt\n\n"
                               "U\n"
                               "--b\n"
                               "Content-Type: application/octet-stream\n"
                               "Content-Disposition: attachment; filename*=ISO-8859-1''M%FCller.txt\n\n"
                               "L\n"
                               "--b\n"
                               "Content-Type: application/octet-stream;\n"
                               " name=\"=?ISO-8859-1?Q?=C4rger.txt?=\"\n\n"
                               "R\n"
                               "--b--\n");
        },
        { { -1, kEmail, "J\xc3\xbcrgen M\xc3\xbcller <jm@example.org>",
            "Gr\xc3\xbc\xc3\x9f"
            "e aus M\xc3\xbcnchen",
            BodyForm::Text,
            "Gr\xc3\xbc\xc3\x9f"
            "e aus M\xc3\xbcnchen",
            "" } },
        { { "\xc3\xbc"
            "bersicht.txt",
              "U", 0, "section 2" },
            { "M\xc3\xbcller.txt", "L", 0, "section 3" }, { "\xc3\x84rger.txt", "R", 0, "section 4" } } },
    { "mbox_of_two",
        [] {
            // Two mbox messages are separated by From_ lines; each is top level with parent -1.
            // Section texts gain a "message N, " prefix, and the second carried message's parent
            // is index 2.
            return "From alex@example.org Mon Jan  1 00:00:00 2024\n"
                + mime_fixture::Write(
                    Multipart("mixed", { TextOf("One.", "plain"), TnefLeaf("a.txt", "A") }), Named("First"))
                + "\nFrom alex@example.org Mon Jan  1 00:00:01 2024\n"
                + mime_fixture::Write(
                    Multipart("mixed", { TextOf("Two.", "plain"), TnefLeaf("b.txt", "B") }), Named("Second"));
        },
        { { -1, kEmail, kAlex, "First", BodyForm::Text, "One.", "" },
            { 0, kNote, "", "Carried", BodyForm::None, "", "winmail.dat" },
            { -1, kEmail, kAlex, "Second", BodyForm::Text, "Two.", "" },
            { 2, kNote, "", "Carried", BodyForm::None, "", "winmail.dat" } },
        { { "a.txt", "A", 1, "message 1, section 2" }, { "b.txt", "B", 3, "message 2, section 2" } } },
    { "signed_shows_its_content_and_lists_the_signature",
        [] {
            // The first part of the signed multipart gives the body, and the signature is listed
            // as a file.
            return mime_fixture::Write(Multipart("signed",
                                           { TextOf("Signed words.", "plain"),
                                               Leaf(Bytes("SIG"), "application", "pkcs7-signature",
                                                   mime_fixture::Encoding::Base64, "smime.p7s") }),
                Named("Signed"));
        },
        { { -1, kEmail, kAlex, "Signed", BodyForm::Text, "Signed words.", "" } },
        { { "smime.p7s", "SIG", 0, "section 2" } } },
    { "encrypted_lists_the_part",
        [] {
            // The whole e-mail is one encrypted part, so there is no body and the part is file
            // section 1.
            return mime_fixture::Write(Leaf(Bytes("CIPHER"), "application", "pkcs7-mime",
                                           mime_fixture::Encoding::Base64, "smime.p7m"),
                Named("Secret"));
        },
        { { -1, kEmail, kAlex, "Secret", BodyForm::None, "", "" } },
        { { "smime.p7m", "CIPHER", 0, "section 1" } } },
    { "second_unnamed_text_is_a_file_not_lost",
        [] {
            // A text part after the chosen alternative is kept as attachment1.txt, not dropped.
            return mime_fixture::Write(
                Multipart("mixed",
                    { Multipart("alternative",
                          { TextOf("plain form", "plain"), TextOf("<b>rich form</b>", "html") }),
                        TextOf("-- the list's footer", "plain") }),
                Named("Footer"));
        },
        { { -1, kEmail, kAlex, "Footer", BodyForm::Html, "rich form", "" } },
        { { "attachment1.txt", "-- the list's footer", 0, "section 2" } } },
};

std::string FromText(const MessageSummary& summary)
{
    if (summary.senderAddress.empty()) {
        return summary.senderName;
    }
    return summary.senderName.empty() ? summary.senderAddress
                                      : summary.senderName + " <" + summary.senderAddress + ">";
}

class EmailMessages : public ::testing::TestWithParam<EmailCase> { };

// Each case is written as its own file and converted into out/. The run must report Converted
// before any summary or file is checked.
TEST_P(EmailMessages, EmailIsTheMessageAroundItsPartsAndStreams)
{
    const EmailCase& c = GetParam();
    TempFolder temp;
    const std::string path = temp.Path() + "/message.eml";
    std::ofstream(path, std::ios::binary) << c.message();
    const std::string out = temp.Path() + "/out/";
    std::filesystem::create_directories(out);
    RunSettings settings;
    settings.outputFolder = out;
    ConversionRun run(std::move(settings));
    ASSERT_EQ(ConvertInput(run, path).status, InputStatus::Converted);

    ASSERT_EQ(run.Summaries().size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        const ExpectedMessage& expected = c.messages[i];
        const MessageSummary& summary = run.Summaries()[i];
        SCOPED_TRACE("message " + std::to_string(i));
        EXPECT_EQ(summary.parent, expected.parent);
        // Depth follows from the parent's summary: 0 at top level, otherwise the parent's depth
        // plus one. This works only because a parent always comes at a lower index than its
        // children.
        EXPECT_EQ(summary.depth, expected.parent < 0 ? 0 : run.Summaries()[expected.parent].depth + 1);
        EXPECT_EQ(summary.messageClass, expected.messageClass);
        if (expected.messageClass == kEmail) {
            EXPECT_EQ(FromText(summary), expected.from);
        }
        EXPECT_EQ(summary.subject, expected.subject);
        EXPECT_EQ(summary.body.form, expected.form);
        EXPECT_NE(summary.body.text.find(expected.body), std::string::npos) << summary.body.text;
        EXPECT_EQ(summary.carrier, expected.carrier);
    }
    ASSERT_EQ(run.Files().size(), c.files.size());
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        const ExpectedFile& expected = c.files[i];
        const ProducedFile& file = run.Files()[i];
        // The path must equal out plus the expected name exactly, so file names chosen by the run
        // and the absence of subfolders are both checked.
        EXPECT_EQ(file.path, out + expected.name);
        EXPECT_EQ(ReadFile(file.path), expected.bytes) << expected.name;
        EXPECT_EQ(file.size, expected.bytes.size()) << expected.name;
        EXPECT_EQ(file.message, expected.message) << expected.name;
        EXPECT_EQ(file.part, expected.part) << expected.name;
    }
}

// Test names come from the case names, which use only letters, digits and underscores as Google
// Test requires.
INSTANTIATE_TEST_SUITE_P(Emails, EmailMessages, ::testing::ValuesIn(kEmailCases),
    [](const auto& info) { return std::string(info.param.name); });

// This reuses case 6: its B-encoded To header must decode, and its Mon 10:00 +0100 date must come
// out as 09:00 UTC.
TEST(EmailMessages, HeadersAreDecodedAndTheDateIsUtc)
{
    TempFolder temp;
    const std::string path = temp.Path() + "/message.eml";
    std::ofstream(path, std::ios::binary) << kEmailCases[6].message();
    RunSettings settings;
    settings.outputFolder = temp.Path() + "/";
    ConversionRun run(std::move(settings));
    ASSERT_EQ(ConvertInput(run, path).status, InputStatus::Converted);
    const MessageSummary& email = run.Summaries().front();
    EXPECT_EQ(email.to, "\xc3\x84gir <a@example.org>");
    ASSERT_TRUE(email.sent);
    EXPECT_EQ(*email.sent, (MessageTime { 2024, 1, 1, 9, 0, 0, true }));
    // A picture the HTML body names by cid: is found among the e-mail's own files.
    std::ofstream(path, std::ios::binary) << kEmailCases[1].message();
    RunSettings pictureSettings;
    pictureSettings.outputFolder = temp.Path() + "/";
    ConversionRun pictures(std::move(pictureSettings));
    ASSERT_EQ(ConvertInput(pictures, path).status, InputStatus::Converted);
    ASSERT_EQ(pictures.Summaries().front().contentFiles.count("pic1@example.org"), 1u);
    EXPECT_EQ(
        pictures.Summaries().front().contentFiles.at("pic1@example.org"), pictures.Files().front().path);
}

TEST(EmailMessages, EncryptedEmailSaysSo)
{
    TempFolder temp;
    const std::string path = temp.Path() + "/message.eml";
    // This reuses case 9, the single encrypted part, whose summary must mention encryption in its
    // security text.
    std::ofstream(path, std::ios::binary) << kEmailCases[9].message();
    RunSettings settings;
    settings.outputFolder = temp.Path() + "/";
    ConversionRun run(std::move(settings));
    ASSERT_EQ(ConvertInput(run, path).status, InputStatus::Converted);
    EXPECT_NE(run.Summaries().front().security.find("encrypted"), std::string::npos);
}

} // namespace
