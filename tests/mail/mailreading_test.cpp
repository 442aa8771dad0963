// E-mails and mboxes as mail programs read them: separators with or without a date, quoted "From "
// lines, a byte-order mark, obsolete zones, and the body of related and defaulted parts; where Python's
// mailbox and email packages read the same file, what they see is the reference.
#include "conversionrun.h"
#include "convertinput.h"
#include "mimewriter.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using mime_fixture::Leaf;
using mime_fixture::Multipart;
using mime_fixture::TextOf;

// Copies the characters of text byte for byte, so strings that hold NUL or high bytes reach Leaf
// unchanged.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Both this and kPng are built with explicit lengths because their bytes include NULs, which would
// cut a C-string constructor short.
const std::string kZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
// The hand-written base64 parts in the related cases must decode to exactly these 16 bytes, since
// their files and the cid check in the test compare with kPng.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const std::string kBom = "\xef\xbb\xbf";

// One e-mail of an mbox written by GMime, after a separator of the webmail kind: no date.
std::string DatelessMessage(int n, const mime_fixture::Node& body)
{
    // Only the subject is set here; sender, recipient and date keep the Headers defaults, so cases
    // tell the e-mails apart by "m" plus n.
    mime_fixture::Headers headers;
    headers.subject = "m" + std::to_string(n);
    // The separator carries no date, only a token that ends in n; the trailing "\n" leaves a blank
    // line before the next separator, which the expected bodies show is not kept ("first\n", not
    // "first\n\n").
    return "From 184434783963645956" + std::to_string(n) + "@xxx\n" + mime_fixture::Write(body, headers)
        + "\n";
}

std::string Header(const std::string& subject, const std::string& contentType)
{
    // Ends without the blank line that closes a header, so callers append "\n" themselves; an
    // empty contentType leaves out Content-Type, so the part falls back to the default type.
    return "From: alex@example.org\nSubject: " + subject + "\nDate: Tue, 1 Nov 2016 12:24:23 +0000\n"
        + "MIME-Version: 1.0\n" + (contentType.empty() ? "" : "Content-Type: " + contentType + "\n");
}

std::string DatedAs(const std::string& zone)
{
    // Every zone is set against 12:24:23, so the expected UTC hour shows the offset that was read:
    // "cst" gives Utc(18), six hours on, "pdt" gives 19, and "+0100 (cst)" gives 11 because the
    // numeric zone wins over the comment.
    return "From: alex@example.org\nSubject: dated\nDate: Tue, 1 Nov 2016 12:24:23 " + zone + "\n\nx\n";
}

// One top-level e-mail as the run summarises it; a body taken from a MIME part has no final line
// break ("zipped", "first"), because that break belongs to the boundary that follows.
struct ExpectedEmail {
    std::string subject;
    BodyForm form;
    std::string body; // the whole body text
};

// A file the run wrote, named relative to the output folder, with its exact content.
struct ExpectedFile {
    std::string name;
    std::string bytes;
};

// Which reading by Python, if any, the test also runs on the written input and compares with.
enum class Reference {
    None, // Python reads the file otherwise, or not at all: the table alone holds
    MboxCount, // as many e-mails as len(mailbox.mbox(path))
    Body, // the top e-mail's body text is email's get_body(('html', 'plain')).get_content()
};

// bytes is called once for each test run, when the input file is written, so the fixture is built
// inside the test rather than when kCases is initialised.
struct ReadingCase {
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes;
    std::vector<ExpectedEmail> emails; // the top e-mails, in the file's order
    std::vector<ExpectedFile> files; // oldest first
    Reference reference = Reference::None;
    // When set, the first e-mail must carry a sent time equal to it; when empty, the date goes
    // unchecked.
    std::optional<MessageTime> sent = std::nullopt; // of the first e-mail
};

// gtest prints a parameter with this overload, so failure messages name the case instead of
// dumping the struct.
void PrintTo(const ReadingCase& c, std::ostream* os)
{
    *os << c.name;
}

// Fixes 1 November 2016 and 23 seconds to match the Date that Header and DatedAs write, so a case
// states only the hour that the zone moves it to.
MessageTime Utc(int hour, int minute = 24)
{
    return MessageTime { 2016, 11, 1, hour, minute, 23, true };
}

const ReadingCase kCases[] = {
    // Separator lines
    { "mbox_separators_without_a_date", "export.mbox",
        [] {
            // The third e-mail's body is "zipped" with no line break because, inside a multipart,
            // the break before a boundary belongs to the delimiter; the zip part's own name
            // becomes its file name.
            return DatelessMessage(0, TextOf("first", "plain"))
                + DatelessMessage(1, TextOf("second", "plain"))
                + DatelessMessage(2,
                    Multipart("mixed",
                        { TextOf("zipped", "plain"),
                            Leaf(Bytes(kZip), "application", "zip", mime_fixture::Encoding::Base64,
                                "archive.zip") }))
                + DatelessMessage(3, TextOf("fourth", "plain"));
        },
        { { "m0", BodyForm::Text, "first\n" }, { "m1", BodyForm::Text, "second\n" },
            { "m2", BodyForm::Text, "zipped" }, { "m3", BodyForm::Text, "fourth\n" } },
        { { "archive.zip", kZip } }, Reference::MboxCount },
    { "mbox_dated_and_dateless_separators_with_crlf", "mixed.mbox",
        [] {
            // CRLF throughout, with one separator carrying an address and date and one a bare
            // "From -"; the body keeps its CRLF ("one\r\n"), while the blank line before the next
            // separator is dropped.
            return std::string("From alex@example.org Mon Jan  1 00:00:00 2024\r\n")
                + "From: alex@example.org\r\nSubject: dated\r\n\r\none\r\n\r\n" + "From -\r\n"
                + "From: alex@example.org\r\nSubject: bare\r\n\r\ntwo\r\n";
        },
        { { "dated", BodyForm::Text, "one\r\n" }, { "bare", BodyForm::Text, "two\r\n" } }, {},
        Reference::MboxCount },
    // GMime cannot read a header that opens with a folded line; its e-mail is passed over and those
    // after it are read all the same.
    { "mbox_message_whose_header_cannot_be_read", "broken.mbox",
        [] {
            // The second e-mail's header begins with a folded line, so it yields no summary, yet
            // the run must still report Converted with no warnings and read m2 and m3.
            return DatelessMessage(0, TextOf("first", "plain"))
                + "From 1844347839636459569@xxx\n continued\nSubject: broken\n\nlost\n\n"
                + DatelessMessage(2,
                    Multipart("mixed",
                        { TextOf("zipped", "plain"),
                            Leaf(Bytes(kZip), "application", "zip", mime_fixture::Encoding::Base64,
                                "archive.zip") }))
                + DatelessMessage(3, TextOf("fourth", "plain"));
        },
        { { "m0", BodyForm::Text, "first\n" }, { "m2", BodyForm::Text, "zipped" },
            { "m3", BodyForm::Text, "fourth\n" } },
        { { "archive.zip", kZip } } },
    // Quoted "From " lines lose one '>' in the body and in files; other '>' lines stay.
    { "mbox_quoted_from_lines", "quoted.mbox",
        [] {
            // Only lines made of one or more '>' and then "From " lose one '>'. "> From a quote"
            // (a space after '>'), ">Frog" and "x>From inside" stay as written. In the
            // quoted-printable file the soft break "=\n" then joins the lines into "From notes,
            // folded". The second e-mail has no Content-Type, and its body is read as plain text.
            return "From alex@example.org Mon Jan  1 00:00:00 2024\n"
                + Header("quoted", "multipart/mixed; boundary=b") + "\n--b\nContent-Type: text/plain\n\n"
                + ">From the start\n>>From a reply\n> From a quote\n>Frog\nx>From inside\n"
                + "--b\nContent-Type: text/plain; name=notes.txt\nContent-Transfer-Encoding: "
                  "quoted-printable\n\n"
                + ">From notes=\n, folded\n--b--\n\n" + "From alex@example.org Mon Jan  1 00:00:01 2024\n"
                + Header("after", "") + "\n>From here\n";
        },
        { { "quoted", BodyForm::Text, "From the start\n>From a reply\n> From a quote\n>Frog\nx>From inside" },
            { "after", BodyForm::Text, "From here\n" } },
        { { "notes.txt", "From notes, folded" } }, Reference::MboxCount },
    // A byte-order mark before the first separator or the first header
    { "mbox_after_a_byte_order_mark", "bom.mbox",
        [] {
            // The mark sits before the first separator, and both e-mails must still be found.
            return kBom + DatelessMessage(0, TextOf("first", "plain"))
                + DatelessMessage(1, TextOf("second", "plain"));
        },
        { { "m0", BodyForm::Text, "first\n" }, { "m1", BodyForm::Text, "second\n" } }, {} },
    { "email_after_a_byte_order_mark", "bom.eml",
        [] { return kBom + Header("marked", "text/plain; charset=utf-8") + "\nHello.\n"; },
        { { "marked", BodyForm::Text, "Hello.\n" } }, {}, Reference::None, Utc(12) },
    // Obsolete zones (RFC 5322 4.3) in any case; military letters are -0000.
    { "zone_cst_lower_case", "zone.eml", [] { return DatedAs("cst"); },
        { { "dated", BodyForm::Text, "x\n" } }, {}, Reference::None, Utc(18) },
    { "zone_cdt_mixed_case", "zone.eml", [] { return DatedAs("Cdt"); },
        { { "dated", BodyForm::Text, "x\n" } }, {}, Reference::None, Utc(17) },
    { "zone_pdt_lower_case", "zone.eml", [] { return DatedAs("pdt"); },
        { { "dated", BodyForm::Text, "x\n" } }, {}, Reference::None, Utc(19) },
    { "zone_est_with_a_comment", "zone.eml", [] { return DatedAs("est (Eastern)"); },
        { { "dated", BodyForm::Text, "x\n" } }, {}, Reference::None, Utc(17) },
    { "zone_gmt_lower_case", "zone.eml", [] { return DatedAs("gmt"); },
        { { "dated", BodyForm::Text, "x\n" } }, {}, Reference::None, Utc(12) },
    { "zone_military_letter", "zone.eml", [] { return DatedAs("M"); }, { { "dated", BodyForm::Text, "x\n" } },
        {}, Reference::None, Utc(12) },
    { "zone_numeric_with_a_named_comment", "zone.eml", [] { return DatedAs("+0100 (cst)"); },
        { { "dated", BodyForm::Text, "x\n" } }, {}, Reference::None, Utc(11) },
    // multipart/related: its root is the body, with the pictures of the other parts
    { "related_root_named_by_start", "start.eml",
        [] {
            // The start parameter names the HTML part, which comes second, as the root and so as
            // the body; the picture before it has no file name and is saved as "attachment1.png".
            return Header("start", "multipart/related; type=\"text/html\"; start=\"<root@x>\"; boundary=b")
                + "\n--b\nContent-Type: image/png\nContent-ID: <pic@x>\nContent-Transfer-Encoding: base64\n\n"
                + "iVBORw0KGgoAAAANSUhEUg==\n--b\nContent-Type: text/html; charset=utf-8\nContent-ID: "
                  "<root@x>\n\n"
                + "<p>root <img src=\"cid:pic@x\"></p>\n--b--\n";
        },
        { { "start", BodyForm::Html, "<p>root <img src=\"cid:pic@x\"></p>" } },
        { { "attachment1.png", kPng } }, Reference::Body },
    { "related_root_with_a_name_of_its_own", "page.mht",
        [] {
            // There is no start parameter, and the HTML part stays the body even though it has a
            // name, a filename and an inline disposition; the picture has only a Content-Location
            // and still becomes a file.
            return Header("page", "multipart/related; type=\"text/html\"; boundary=b")
                + "\n--b\nContent-Type: text/html; charset=\"utf-8\"; name=\"page.htm\"\n"
                + "Content-Disposition: inline; filename=\"page.htm\"\nContent-Location: "
                  "file:///C:/page.htm\n\n"
                + "<p>saved page</p>\n--b\nContent-Type: image/png\nContent-Location: file:///C:/a.png\n"
                + "Content-Transfer-Encoding: base64\n\niVBORw0KGgoAAAANSUhEUg==\n--b--\n";
        },
        { { "page", BodyForm::Html, "<p>saved page</p>" } }, { { "attachment1.png", kPng } },
        Reference::Body },
    { "related_inside_alternative_inside_mixed", "nested.eml",
        [] {
            // Written by GMime under the subject "nested"; the HTML in the related part wins over
            // the plain alternative, and files are listed in part order, the picture first and
            // then the zip.
            return mime_fixture::Write(
                Multipart("mixed",
                    { Multipart("alternative",
                          { TextOf("plain form", "plain"),
                              Multipart("related",
                                  { TextOf("<p>rich <img src=\"cid:p@x\"></p>", "html"),
                                      mime_fixture::WithContentId(
                                          Leaf(Bytes(kPng), "image", "png", mime_fixture::Encoding::Base64),
                                          "p@x") }) }),
                        Leaf(Bytes(kZip), "application", "zip", mime_fixture::Encoding::Base64,
                            "archive.zip") }),
                "nested");
        },
        { { "nested", BodyForm::Html, "<p>rich <img src=\"cid:p@x\"></p>" } },
        { { "attachment1.png", kPng }, { "archive.zip", kZip } }, Reference::Body },
    // RFC 2045's defaults: no Content-Type is text/plain, an invalid one too, an unknown multipart is
    // mixed, and a multipart whose boundary never comes holds its text alone.
    { "part_without_a_content_type", "plain.eml",
        [] { return Header("bare", "multipart/mixed; boundary=b") + "\n--b\n\nno type\n--b--\n"; },
        { { "bare", BodyForm::Text, "no type" } }, {}, Reference::Body },
    { "part_of_an_invalid_content_type", "invalid.eml",
        [] {
            // "text" with no subtype is not a valid Content-Type, so both parts count as
            // text/plain: the first becomes the body and the second becomes "attachment1.txt".
            return Header("invalid", "multipart/mixed; boundary=b")
                + "\n--b\nContent-Type: text\n\nfirst\n--b\nContent-Type: text\n\nsecond\n--b--\n";
        },
        { { "invalid", BodyForm::Text, "first" } }, { { "attachment1.txt", "second" } }, Reference::Body },
    { "multipart_without_a_subtype", "nosubtype.eml",
        [] { return Header("nosubtype", "multipart; boundary=b") + "\n--b\n\ntext\n--b--\n"; },
        { { "nosubtype", BodyForm::Text, "--b\n\ntext\n--b--\n" } }, {}, Reference::Body },
    { "multipart_of_an_unknown_subtype", "unknown.eml",
        [] {
            // An unknown multipart subtype is read as mixed: the first part becomes the body and
            // the second becomes a file.
            return Header("unknown", "multipart/x-unknown; boundary=b")
                + "\n--b\nContent-Type: text/plain\n\nfirst\n--b\nContent-Type: "
                  "text/plain\n\nsecond\n--b--\n";
        },
        { { "unknown", BodyForm::Text, "first" } }, { { "attachment1.txt", "second" } } },
    { "multipart_without_parts", "noparts.eml",
        [] { return Header("noparts", "multipart/mixed; boundary=b") + "\nthe boundary never comes\n"; },
        { { "noparts", BodyForm::Text, "the boundary never comes\n" } }, {} },
};

// What Python prints for `script` run on `path` (sys.argv[1]); the paths of the tests need no quoting.
std::string Python(const char* script, const std::string& path)
{
    // The script goes inside double quotes and the path goes in unquoted, so neither may hold a
    // double quote, and the path may not hold a space; TARNWICK_PYTHON3 supplies the interpreter.
    const std::string command = std::string(TARNWICK_PYTHON3) + " -c \"" + script + "\" " + path;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // The returned text can equal no expected count or body, so the comparison fails and shows
    // why.
    if (pipe == nullptr) {
        return "(python3 did not start)";
    }
    std::string out;
    std::array<char, 4096> buffer;
    std::size_t got;
    // Reads until fread returns 0 at the end of the output, appending only the bytes each call
    // got.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), got);
    }
    // A nonzero exit status wraps whatever was printed in a marker, so a failed script can never
    // match an expected value.
    return ::pclose(pipe) == 0 ? out : "(python3 failed: " + out + ")";
}

// end='' leaves out the newline, so the output equals std::to_string of the count exactly.
constexpr const char* kMboxCount = "import mailbox, sys; print(len(mailbox.mbox(sys.argv[1])), end='')";
// Reads the file as bytes under the default policy and prints the content of the preferred
// HTML-then-plain body, or nothing when there is none, with no newline added.
constexpr const char* kBodyText
    = "import email, email.policy, sys; "
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default); "
      "b = m.get_body(('html', 'plain')); sys.stdout.write('' if b is None else b.get_content())";

// Runs the test below once for each entry of kCases.
class MailReading : public ::testing::TestWithParam<ReadingCase> { };

TEST_P(MailReading, ShowsWhatAMailProgramShows)
{
    const ReadingCase& c = GetParam();
    // Each case gets its own folder, removed with all input and output when temp goes out of
    // scope.
    TempFolder temp;
    const std::string path = temp.Path() + "/" + c.fileName;
    // The temporary ofstream is flushed and closed at the end of this statement, before
    // ConvertInput opens the file.
    std::ofstream(path, std::ios::binary) << c.bytes();
    const std::string out = temp.Path() + "/out/";
    std::filesystem::create_directories(out);
    RunSettings settings;
    settings.outputFolder = out;
    ConversionRun run(std::move(settings));
    // ASSERT ends the case here, since summaries and files of an input that was not converted
    // would mean nothing.
    ASSERT_EQ(ConvertInput(run, path).status, InputStatus::Converted);
    // This holds even for the case whose header cannot be read.
    EXPECT_TRUE(run.Warnings().empty());

    // Summaries with parent < 0 are the file's top e-mails; the others hang under a parent and are
    // left out, so the count matches the table.
    std::vector<const MessageSummary*> emails;
    for (const MessageSummary& summary : run.Summaries()) {
        if (summary.parent < 0) {
            emails.push_back(&summary);
        }
    }
    // ASSERT comes first so the loop below never indexes past either vector.
    ASSERT_EQ(emails.size(), c.emails.size());
    for (std::size_t i = 0; i < c.emails.size(); ++i) {
        SCOPED_TRACE("e-mail " + std::to_string(i));
        EXPECT_EQ(emails[i]->subject, c.emails[i].subject);
        EXPECT_EQ(emails[i]->body.form, c.emails[i].form);
        EXPECT_EQ(emails[i]->body.text, c.emails[i].body);
    }
    if (c.sent) {
        // ASSERT so the dereference below never touches an empty optional.
        ASSERT_TRUE(emails.front()->sent);
        EXPECT_EQ(*emails.front()->sent, *c.sent);
    }
    // Files are compared by position, so the order in which the run wrote them matters; out
    // already ends in '/'.
    ASSERT_EQ(run.Files().size(), c.files.size());
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        EXPECT_EQ(run.Files()[i].path, out + c.files[i].name);
        EXPECT_EQ(ReadFile(run.Files()[i].path), c.files[i].bytes) << c.files[i].name;
    }
    // The picture an HTML body names by cid: is one of the e-mail's files.
    for (const MessageSummary* email : emails) {
        // Only the first "cid:" is checked: the id runs to the next double quote, for example
        // "cid:pic@x\"" gives "pic@x", which must be a key of contentFiles whose file holds kPng.
        const std::size_t cid = email->body.text.find("cid:");
        if (cid != std::string::npos) {
            const std::size_t end = email->body.text.find('"', cid);
            const auto found = email->contentFiles.find(email->body.text.substr(cid + 4, end - cid - 4));
            ASSERT_NE(found, email->contentFiles.end());
            EXPECT_EQ(ReadFile(found->second), kPng);
        }
    }

    // The Python reading runs last, on the same input path; MboxCount compares with the number of
    // top e-mails, and Body compares with the first e-mail's text.
    if (c.reference == Reference::MboxCount) {
        EXPECT_EQ(Python(kMboxCount, path), std::to_string(emails.size()));
    } else if (c.reference == Reference::Body) {
        EXPECT_EQ(Python(kBodyText, path), emails.front()->body.text);
    }
}

// The case name becomes the test name, so names keep to letters, digits and underscores as gtest
// requires.
INSTANTIATE_TEST_SUITE_P(Files, MailReading, ::testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

// The content reaches the unquoting in pieces: a quoted line read across two of them loses its '>'
// all the same, and a line that only starts like one keeps it.
TEST(MailReading, QuotedFromLinesAcrossReadsOfTheContent)
{
    TempFolder temp;
    const std::string path = temp.Path() + "/pieces.mbox";
    // Sixteen filler lengths move the quoted line forward one byte at a time, so for some length
    // the boundary between pieces falls inside it.
    for (std::size_t before = 4085; before <= 4100; ++before) {
        const std::string filler = std::string(before, 'a') + "\n";
        // ">>From b" loses one '>', while ">Fro" only starts like a quoted line and ">From" with
        // nothing after it is not one, so both keep theirs.
        for (const auto& [quoted, read] : { std::pair<std::string, std::string> { ">>From b", ">From b" },
                 { ">Fro", ">Fro" }, { ">From", ">From" } }) {
            // trunc rewrites the same input file for each of the 48 runs.
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                << "From x\n" + Header("pieces", "text/plain") + "\n" + filler + quoted + "\nend\n";
            const std::string out = temp.Path() + "/out/";
            std::filesystem::create_directories(out);
            RunSettings settings;
            settings.outputFolder = out;
            ConversionRun run(std::move(settings));
            ASSERT_EQ(ConvertInput(run, path).status, InputStatus::Converted);
            // A single e-mail, so there is no parent to filter by.
            ASSERT_EQ(run.Summaries().size(), 1u);
            EXPECT_EQ(run.Summaries().front().body.text, filler + read + "\nend\n")
                << before << " " << quoted;
            // Emptying the output folder lets the next run start from nothing.
            std::filesystem::remove_all(out);
        }
    }
}

} // namespace
