// E-mails as input: TNEF parts found in every place a message can hold them, converted in order into
// one folder; messages without any; and messages over the caps on parts and nesting.
#include "conversionrun.h"
#include "convertinput.h"
#include "emailmessage.h"
#include "mimeoutline.h"
#include "mimewriter.h"
#include "scanfile.h"
#include "tempfolder.h"
#include "tnefparts.h"
#include "tnefwriter.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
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
using mime_fixture::Text;

// A TNEF stream carrying one file.
std::vector<std::uint8_t> Tnef(const char* fileName, const char* content)
{
    // Builds a fixture TNEF message with one attachment titled `fileName` whose data is the bytes
    // of `content`, up to its first NUL. It returns the serialized stream, ready to be placed in a
    // MIME leaf.
    tnef_fixture::Message message;
    message.Subject("Carried");
    const std::string text(content);
    message.AddAttachment().Title(fileName).Data(tnef_fixture::ByteVector(text.begin(), text.end()));
    return message.Bytes();
}

// With the defaults, the stream sits in a base64 application/ms-tnef leaf named winmail.dat. The
// cases pass another encoding, a vnd subtype or a null name to check each way a TNEF part can be
// recognised.
Node TnefLeaf(const char* fileName, const char* content,
    mime_fixture::Encoding encoding = mime_fixture::Encoding::Base64, const char* subtype = "ms-tnef",
    const char* partName = "winmail.dat")
{
    return Leaf(Tnef(fileName, content), "application", subtype, encoding, partName);
}

// A run that writes into `folder`.
ConversionRun RunInto(const std::string& folder)
{
    // The output folder is set before the settings are moved into the run, which then writes every
    // produced file under it.
    RunSettings settings;
    settings.outputFolder = folder;
    return ConversionRun(std::move(settings));
}

// The run's files' names, oldest first.
std::vector<std::string> ListedNames(const ConversionRun& run, const std::string& folder)
{
    // Each produced path is cut by the folder's length, so it must begin with `folder`. The tests
    // join `out + name` to reach files, so the folder ends with its separator and the names come
    // out bare, such as "a.txt".
    std::vector<std::string> names;
    for (const ProducedFile& file : run.Files()) {
        names.push_back(file.path.substr(folder.size()));
    }
    return names;
}

// `message` is a function, so each case's bytes are built only when that case runs. `listed` is
// compared in full, so both order and count matter.
struct MailCase {
    const char* name;
    std::function<std::string()> message;
    InputStatus status;
    std::vector<std::string> listed; // oldest first: the message's order
};

// Lets gtest name a failing case by its `name` rather than print the struct's raw bytes.
void PrintTo(const MailCase& c, std::ostream* os)
{
    *os << c.name;
}

const MailCase kMailCases[] = {
    { "base64_part",
        [] {
            // The simplest place: a base64 TNEF leaf following a text body in a mixed multipart.
            return mime_fixture::Write(Multipart("mixed", { Text("See attached."), TnefLeaf("a.txt", "A") }));
        },
        InputStatus::Converted, { "a.txt" } },
    { "quoted_printable_vnd_type_without_name",
        [] {
            // Quoted-printable and the vnd.ms-tnef subtype, with no file name, so the part must be
            // found by its type alone.
            return mime_fixture::Write(Multipart("mixed",
                { Text("x"),
                    TnefLeaf(
                        "a.txt", "A", mime_fixture::Encoding::QuotedPrintable, "vnd.ms-tnef", nullptr) }));
        },
        InputStatus::Converted, { "a.txt" } },
    { "named_winmail_dat_only",
        [] {
            // An octet-stream part found only by its name, which is upper case, so the name match
            // does not depend on case.
            return mime_fixture::Write(Multipart("mixed",
                { Text("x"),
                    Leaf(Tnef("a.txt", "A"), "application", "octet-stream", mime_fixture::Encoding::Base64,
                        "WINMAIL.DAT") }));
        },
        InputStatus::Converted, { "a.txt" } },
    { "two_parts_in_order",
        [] {
            // b.txt comes before a.txt in the message, and the listing keeps that order instead of
            // sorting.
            return mime_fixture::Write(
                Multipart("mixed", { Text("x"), TnefLeaf("b.txt", "B"), TnefLeaf("a.txt", "A") }));
        },
        InputStatus::Converted, { "b.txt", "a.txt" } },
    { "same_name_in_two_parts",
        [] {
            // Both streams carry a.txt, so the second file is written as "a (2).txt" rather than
            // over the first.
            return mime_fixture::Write(
                Multipart("mixed", { TnefLeaf("a.txt", "first"), TnefLeaf("a.txt", "second") }));
        },
        InputStatus::Converted, { "a.txt", "a (2).txt" } },
    { "nested_multiparts",
        [] {
            // The walk is depth first: a.txt, three levels down inside alternative and related, is
            // listed before b.txt, which follows at the top.
            return mime_fixture::Write(Multipart("mixed",
                { Multipart(
                      "alternative", { Text("plain"), Multipart("related", { TnefLeaf("a.txt", "A") }) }),
                    TnefLeaf("b.txt", "B") }));
        },
        InputStatus::Converted, { "a.txt", "b.txt" } },
    { "inside_attached_message",
        [] {
            // The TNEF leaf lies inside a message/rfc822 part, so attached messages are walked
            // too.
            return mime_fixture::Write(Multipart("mixed",
                { Text("Forwarding."),
                    AttachedMessage(Multipart("mixed", { Text("x"), TnefLeaf("a.txt", "A") })) }));
        },
        InputStatus::Converted, { "a.txt" } },
    { "whole_message_is_the_part", [] { return mime_fixture::Write(TnefLeaf("a.txt", "A")); },
        InputStatus::Converted, { "a.txt" } },
    { "mbox_of_two_messages",
        [] {
            // Two messages, each begun by an mbox "From " line; both messages' files land in the
            // one folder in file order.
            return "From alex@example.org Mon Jan  1 00:00:00 2024\n"
                + mime_fixture::Write(Multipart("mixed", { TnefLeaf("a.txt", "A") }))
                + "\nFrom alex@example.org Mon Jan  1 00:00:01 2024\n"
                + mime_fixture::Write(Multipart("mixed", { TnefLeaf("b.txt", "B") }));
        },
        InputStatus::Converted, { "a.txt", "b.txt" } },
    // An e-mail without TNEF parts is opened all the same: its own files are listed.
    { "no_tnef_part",
        [] {
            // Without any TNEF part, the e-mail's own named leaf is still written and listed.
            return mime_fixture::Write(Multipart("mixed",
                { Text("x"),
                    Leaf({ '%', 'P', 'D', 'F' }, "application", "pdf", mime_fixture::Encoding::Base64,
                        "a.pdf") }));
        },
        InputStatus::Converted, { "a.pdf" } },
};

class MailInput : public ::testing::TestWithParam<MailCase> { };

// Writes each case's message, converts it into one output folder, and compares the run's listing
// with the expected names in order. It then checks that every listed name is a real file in that
// folder.
TEST_P(MailInput, ConvertsEachTnefPartInOrderIntoOneFolder)
{
    const MailCase& c = GetParam();
    TempFolder temp;
    const std::string path = temp.Write("message.eml", c.message());
    const std::string out = temp.Output();
    ConversionRun run = RunInto(out);
    EXPECT_EQ(ConvertInput(run, path).status, c.status);
    EXPECT_EQ(ListedNames(run, out), c.listed);
    for (const std::string& name : c.listed) {
        EXPECT_TRUE(std::filesystem::is_regular_file(out + name)) << name;
    }
}

// gtest test names must be letters, digits and underscores, which is why the case names above use
// underscores.
INSTANTIATE_TEST_SUITE_P(Messages, MailInput, ::testing::ValuesIn(kMailCases),
    [](const auto& info) { return std::string(info.param.name); });

// Checks what the scan itself reports for each TNEF part: where it sits, its name, and its decoded
// bytes.
TEST(MailInput, PartsKeepTheirBytesAndTheirPlaceInTheTree)
{
    TempFolder temp;
    // The same stream is placed twice, under different encodings, so both decoded copies can be
    // compared with it.
    const std::vector<std::uint8_t> a = Tnef("a.txt", "A");
    const std::string path = temp.Write("message.eml",
        mime_fixture::Write(Multipart("mixed",
            { Text("x"),
                AttachedMessage(Multipart("mixed",
                    { Text("y"),
                        Leaf(a, "application", "ms-tnef", mime_fixture::Encoding::QuotedPrintable,
                            "winmail.dat") })),
                Leaf(a, "application", "vnd.ms-tnef", mime_fixture::Encoding::Base64) })));
    const MailScan scan = ScanFile(path);
    ASSERT_EQ(scan.result, MailScanResult::Message);
    ASSERT_EQ(scan.parts.size(), 2u);
    // The attached message is the second top-level part, and its TNEF leaf is the second part
    // inside it, which gives "section 2.2".
    EXPECT_EQ(scan.parts[0].origin, "section 2.2");
    EXPECT_EQ(scan.parts[0].fileName, "winmail.dat");
    EXPECT_EQ(scan.parts[1].origin, "section 3");
    // The third top-level part has no file name, so an empty name is reported; it was found by its
    // vnd type.
    EXPECT_EQ(scan.parts[1].fileName, "");
    for (const TnefPart& part : scan.parts) {
        std::vector<std::uint8_t> bytes;
        // Quoted-printable and base64 must both decode back to exactly `a`.
        EXPECT_TRUE(ReadTnefPart(part, bytes)) << part.origin;
        EXPECT_EQ(bytes, a) << part.origin;
    }
}

// Inputs that are not e-mails must come back as NotMessage, so the caller hands them to the TNEF
// reader unchanged.
TEST(MailInput, FilesThatAreNoEmailAreLeftToTheTnefReader)
{
    TempFolder temp;
    const std::vector<std::uint8_t> tnef = Tnef("a.txt", "A");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "tnef stream", std::string(tnef.begin(), tnef.end()) },
        { "plain text", "just some text\n" },
        { "header-like line without a mail header", "Key: value\n\nbody\n" },
        { "mbox-like line without a mail header", "From here on\nthere is text.\n" },
        { "empty", "" },
    };
    // Each case is written over the same "input" path before it is scanned.
    for (const auto& c : cases) {
        const std::string path = temp.Write("input", c.bytes);
        EXPECT_EQ(ScanFile(path).result, MailScanResult::NotMessage) << c.name;
    }
    // A device or pipe is not read here: what was read would be lost to the TNEF reader.
    EXPECT_EQ(ScanFile("/dev/null").result, MailScanResult::NotMessage);
    // A directory, here the output folder, and a missing path both give CannotOpen rather than
    // NotMessage.
    EXPECT_EQ(ScanFile(temp.Output()).result, MailScanResult::CannotOpen);
    EXPECT_EQ(ScanFile("/nonexistent/message.eml").result, MailScanResult::CannotOpen);

    // The TNEF stream still converts through the same entry.
    const std::string out = temp.Output();
    // A bare TNEF stream given to ConvertInput is still converted, and its carried file keeps its
    // bytes.
    const std::string path = temp.Write("winmail.dat", std::string(tnef.begin(), tnef.end()));
    ConversionRun run = RunInto(out);
    EXPECT_EQ(ConvertInput(run, path).status, InputStatus::Converted);
    EXPECT_EQ(ListedNames(run, out), std::vector<std::string> { "a.txt" });
    EXPECT_EQ(ReadFile(out + "a.txt"), "A");
}

// Raw messages, written without GMime: the writer would take long to build what these hold.
std::string Header(const std::string& contentType)
{
    // A minimal top-level header with LF ends; the blank line closes it.
    return "From: alex@example.org\nMIME-Version: 1.0\nContent-Type: " + contentType + "\n\n";
}

std::string Repeat(const std::string& text, std::size_t count)
{
    std::string result;
    for (std::size_t i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

// One multipart holding `parts` leaves, each with an empty header and the body "x". The total is
// parts + 1, so kMaxMimeParts - 1 leaves gives exactly kMaxMimeParts.
std::string FlatMultipart(std::size_t parts)
{
    std::string text = Header("multipart/mixed; boundary=b");
    for (std::size_t i = 0; i < parts; ++i) {
        text += "--b\n\nx\n";
    }
    return text + "--b--\n";
}

// `levels` multiparts inside each other around a TNEF part.
std::string NestedMultiparts(int levels, const std::string& tnefBase64)
{
    // Each level opens a multipart with its own boundary bN, whose first boundary line is followed
    // at once by the next level's header. With levels 2, b0 holds b1, which holds the TNEF leaf;
    // the boundaries are then closed innermost first.
    std::string text = "From: alex@example.org\nMIME-Version: 1.0\n";
    for (int i = 0; i < levels; ++i) {
        text += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b"
            + std::to_string(i) + "\n";
    }
    text += "Content-Type: application/ms-tnef\nContent-Transfer-Encoding: base64\n\n" + tnefBase64 + "\n";
    for (int i = levels - 1; i >= 0; --i) {
        text += "--b" + std::to_string(i) + "--\n";
    }
    return text;
}

std::string NestedMessages(int levels)
{
    // Each level is a message/rfc822 body whose own header starts with a From line and then
    // declares the next level. The innermost message is plain text.
    std::string text = "From: alex@example.org\nMIME-Version: 1.0\n";
    for (int i = 0; i < levels; ++i) {
        text += "Content-Type: message/rfc822\n\nFrom: alex@example.org\n";
    }
    return text + "Content-Type: text/plain\n\nx\n";
}

// An mbox of `count` small e-mails, each a multipart of a body and a file named a<i>.txt: three parts
// and three boundary lines each.
std::string SmallMbox(std::size_t count, std::size_t first = 0)
{
    // `first` lets a second call continue the numbering: SmallMbox(5, 5) yields a5.txt to a9.txt
    // after the a0 to a4 of SmallMbox(5).
    std::string text;
    for (std::size_t i = first; i < first + count; ++i) {
        const std::string name = "a" + std::to_string(i) + ".txt";
        text += "From alex@example.org Mon Jan  1 00:00:00 2024\n" + Header("multipart/mixed; boundary=b")
            + "--b\nContent-Type: text/plain\n\nhi\n--b\nContent-Type: text/plain; name=" + name
            + "\nContent-Disposition: attachment; filename=" + name + "\n\nx\n--b--\n\n";
    }
    return text;
}

std::string MboxMessage(const std::string& message)
{
    // The trailing newline leaves a blank line before any following mbox "From " line.
    return "From alex@example.org Mon Jan  1 00:00:00 2024\n" + message + "\n";
}

std::string Base64(const std::vector<std::uint8_t>& bytes)
{
    // glib allocates the encoded text, so it is copied and freed. The result is one unwrapped
    // line.
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string result(text);
    g_free(text);
    return result;
}

// Each case is converted on its own. A refused file must leave no files behind, even when smaller
// e-mails come before the one over a cap.
TEST(MailInput, MessagesOverTheCapsAreRefused)
{
    const std::string tnef = Base64(Tnef("a.txt", "A"));
    // Parts count the multiparts too: one multipart and kMaxMimeParts - 1 leaves is the most.
    const struct {
        const char* name;
        std::string message;
        InputStatus status;
    } cases[] = {
        { "a million parts", FlatMultipart(1000000), InputStatus::Refused },
        { "parts at the cap", FlatMultipart(kMaxMimeParts - 1), InputStatus::Converted },
        { "parts one over the cap", FlatMultipart(kMaxMimeParts), InputStatus::Refused },
        { "parts of an inner multipart",
            Header("multipart/mixed; boundary=outer")
                + "--outer\nContent-Type: multipart/mixed; boundary=b\n\n"
                + Repeat("--b\n\nx\n", kMaxMimeParts) + "--b--\n--outer--\n",
            InputStatus::Refused },
        { "1000 nested multiparts", NestedMultiparts(1000, tnef), InputStatus::Refused },
        { "1000 nested attached messages", NestedMessages(1000), InputStatus::Refused },
        { "depth at the cap", NestedMultiparts(kMaxMimeDepth - 1, tnef), InputStatus::Converted },
        { "depth one over the cap", NestedMultiparts(kMaxMimeDepth, tnef), InputStatus::Refused },
        // An mbox is held to the caps e-mail by e-mail (AnMboxOfManyEmailsConvertsEachInOrder); one e-mail
        // over them refuses the whole file.
        { "mbox e-mail at the part cap", SmallMbox(5) + MboxMessage(FlatMultipart(kMaxMimeParts - 1)),
            InputStatus::Converted },
        { "mbox e-mail one over the part cap, between others",
            SmallMbox(5) + MboxMessage(FlatMultipart(kMaxMimeParts)) + SmallMbox(5, 5),
            InputStatus::Refused },
        { "mbox e-mail with a million parts", SmallMbox(5) + MboxMessage(FlatMultipart(1000000)),
            InputStatus::Refused },
        { "mbox e-mail nested one over the cap",
            SmallMbox(5) + MboxMessage(NestedMultiparts(kMaxMimeDepth, tnef)) + SmallMbox(5, 5),
            InputStatus::Refused },
        { "mbox e-mail of 1000 nested attached messages", SmallMbox(5) + MboxMessage(NestedMessages(1000)),
            InputStatus::Refused },
    };
    // One temp folder serves every case: message.eml is rewritten each time and a fresh run is
    // built.
    TempFolder temp;
    for (const auto& c : cases) {
        const std::string path = temp.Write("message.eml", c.message);
        const std::string out = temp.Output();
        ConversionRun run = RunInto(out);
        EXPECT_EQ(ConvertInput(run, path).status, c.status) << c.name;
        // Refusal comes before any file is written, so the empty list holds for the mbox cases
        // too.
        if (c.status == InputStatus::Refused) {
            EXPECT_TRUE(run.Files().empty()) << c.name;
        }
    }
}

// Each small e-mail has three parts, so with a cap of 300, say, count is 201 e-mails and 603
// parts. That is over the cap in total, yet each e-mail is well under it.
TEST(MailInput, AnMboxOfManyEmailsConvertsEachInOrder)
{
    // More parts and boundary lines over all its e-mails than one e-mail may hold.
    const std::size_t count = 2 * kMaxMimeParts / 3 + 1;
    TempFolder temp;
    const std::string path = temp.Write("mail.mbox", SmallMbox(count));
    const std::string out = temp.Output();
    ConversionRun run = RunInto(out);
    ASSERT_EQ(ConvertInput(run, path).status, InputStatus::Converted);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < count; ++i) {
        expected.push_back("a" + std::to_string(i) + ".txt");
    }
    EXPECT_EQ(ListedNames(run, out), expected);
    ASSERT_EQ(run.Summaries().size(), count);
    EXPECT_EQ(run.Summaries().back().body.text, "hi");
    // Messages are counted from 1, and the attachment is the second section of its e-mail, so the
    // last file's origin names message `count`, section 2.
    EXPECT_EQ(run.Files().back().part, "message " + std::to_string(count) + ", section 2");
    EXPECT_EQ(ReadFile(out + expected.back()), "x");

    // The scan lists the parts of every e-mail, but holds none of them: each is read again when its
    // e-mail is converted.
    const std::string withTnef = temp.Write("tnef.mbox",
        SmallMbox(2) + MboxMessage(mime_fixture::Write(Multipart("mixed", { TnefLeaf("t.txt", "T") }))));
    // The TNEF e-mail is the third in the mbox, after two small ones.
    const MailScan scan = ScanFile(withTnef);
    ASSERT_EQ(scan.result, MailScanResult::Message);
    ASSERT_EQ(scan.parts.size(), 1u);
    // Two e-mails precede it and its TNEF leaf is its first section, which gives "message 3,
    // section 1".
    EXPECT_EQ(scan.parts[0].origin, "message 3, section 1");
    // The scan keeps no parsed part: it is null here, and the part is found again when its e-mail
    // is converted.
    EXPECT_EQ(scan.parts[0].part, nullptr);
}

// The scan and the conversion are split here so the file can be rewritten between them.
TEST(MailInput, AnMboxChangedAfterItsScanIsConvertedOnlyWithinTheCaps)
{
    // The messages are parsed again from the file when converted, and checked again: an e-mail over
    // the caps written in the meantime is left out, with those after it, and said so.
    TempFolder temp;
    const std::string path = temp.Write("mail.mbox", SmallMbox(3));
    // The scan sees three small, valid e-mails.
    const MailScan scan = ScanFile(path);
    ASSERT_EQ(scan.result, MailScanResult::Message);
    // Rewritten as a0, then an e-mail one part over the cap, then a1, while the old scan is still
    // in hand.
    temp.Write("mail.mbox", SmallMbox(1) + MboxMessage(FlatMultipart(kMaxMimeParts)) + SmallMbox(1, 1));
    const std::string out = temp.Output();
    ConversionRun run = RunInto(out);
    // Conversion uses the earlier scan's mail but parses the file as it is now.
    ConvertEmails(run, *scan.mail);
    // Only a0 comes before the e-mail over the cap; a1, which follows it, is left out as well.
    EXPECT_EQ(ListedNames(run, out), std::vector<std::string> { "a0.txt" });
    EXPECT_EQ(run.Summaries().size(), 1u);
    ASSERT_EQ(run.Warnings().size(), 1u);
    // Exactly one warning is raised, and it names the caps.
    EXPECT_NE(run.Warnings()[0].find("over the caps"), std::string::npos);
}

// A megabyte of SQL with 25,000 comment lines, each starting with "--".
std::string SqlDump()
{
    // Every "-- row i" line starts with two dashes, so a parser that took any such line for a
    // boundary would cut the text; 25,000 of them make the cost of that visible.
    std::string text;
    for (int i = 0; i < 25000; ++i) {
        text += "-- row " + std::to_string(i) + "\nINSERT INTO t VALUES (" + std::to_string(i) + ");\n";
    }
    return text;
}

// Leaf takes bytes, so the text is copied byte for byte.
std::vector<std::uint8_t> ToBytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(MailInput, LinesStartingWithTwoDashesInsideTextAreText)
{
    const std::string sql = SqlDump();
    // A named part is one of the e-mail's files, whole: the lines that start with dashes are in it.
    const struct {
        const char* name;
        std::string message;
        // Most cases expect only the TNEF's file. The quoted-printable case names its part, so
        // dump.sql is listed first.
        std::vector<std::string> listed = { "a.txt" };
    } cases[] = {
        { "text part", mime_fixture::Write(Multipart("mixed", { Text(sql), TnefLeaf("a.txt", "A") })) },
        { "quoted-printable part",
            mime_fixture::Write(Multipart("mixed",
                { Leaf(ToBytes(sql), "text", "x-sql", mime_fixture::Encoding::QuotedPrintable, "dump.sql"),
                    TnefLeaf("a.txt", "A") })),
            { "dump.sql", "a.txt" } },
        { "inside an attached message",
            mime_fixture::Write(Multipart("mixed",
                { AttachedMessage(Multipart("alternative", { Text(sql), Text("x") })),
                    TnefLeaf("a.txt", "A") })) },
        { "preamble and epilogue",
            Header("multipart/mixed; boundary=\"b 1\"") + sql + "--b 1\n"
                + "Content-Type: application/ms-tnef\nContent-Transfer-Encoding: base64\n\n"
                + Base64(Tnef("a.txt", "A")) + "\n--b 1--\n" + sql },
    };
    // Each case gets a fresh run over the output folder.
    TempFolder temp;
    for (const auto& c : cases) {
        const std::string path = temp.Write("message.eml", c.message);
        const std::string out = temp.Output();
        ConversionRun run = RunInto(out);
        EXPECT_EQ(ConvertInput(run, path).status, InputStatus::Converted) << c.name;
        EXPECT_EQ(ListedNames(run, out), c.listed) << c.name;
        // Only the named SQL part is written out, so only it can be compared with the whole dump.
        if (c.listed.front() == "dump.sql") {
            EXPECT_EQ(ReadFile(out + "dump.sql"), sql) << c.name;
        }
        // Empties the output so the next case's a.txt does not meet a file already there.
        std::filesystem::remove_all(out);
    }
}

// Header lines before a TNEF part; each `line` repeated `count` times.
std::string TnefWithHeaderLines(const std::string& line, std::size_t count)
{
    // The repeated lines sit in the top-level header between MIME-Version and Content-Type, so the
    // whole count is read before the TNEF leaf.
    std::string text = "From: alex@example.org\nMIME-Version: 1.0\n";
    for (std::size_t i = 0; i < count; ++i) {
        text += line;
    }
    return text + "Content-Type: application/ms-tnef\nContent-Transfer-Encoding: base64\n\n"
        + Base64(Tnef("a.txt", "A")) + "\n";
}

std::string PartsWithHeaderLines(std::size_t parts, std::size_t lines)
{
    // Every part's header repeats "X-Trace: hop" `lines` times before the blank line and the body
    // "x".
    std::string text = Header("multipart/mixed; boundary=b");
    for (std::size_t i = 0; i < parts; ++i) {
        text += "--b\n";
        for (std::size_t j = 0; j < lines; ++j) {
            text += "X-Trace: hop\n";
        }
        text += "\nx\n";
    }
    return text + "--b--\n";
}

// Each case is refused or converted by its header size alone, and a refused one writes no files.
TEST(MailInput, HeaderBombsAreRefusedBeforeParsing)
{
    const std::string tnef = Base64(Tnef("a.txt", "A"));
    std::string mbox;
    // Thirty e-mails, each ten lines under the per-header cap. Together they are far over it,
    // which shows the cap holds per e-mail.
    for (int i = 0; i < 30; ++i) {
        mbox += "From alex@example.org Mon Jan  1 00:00:00 2024\n"
            + TnefWithHeaderLines("Received: by relay.example.org\n", kMaxHeaderLines - 10);
    }
    // For the parts case, with a 1,000-line cap and a 10,000-line total, 11 parts of 999 lines
    // make 10,989, over the total. Folded lines count on their own, so kMaxHeaderLines folded
    // pairs make twice the cap.
    const struct {
        const char* name;
        std::string message;
        InputStatus status;
    } cases[] = {
        { "message header near the line cap", TnefWithHeaderLines("X: y\n", kMaxHeaderLines - 10),
            InputStatus::Converted },
        { "message header of a million lines", TnefWithHeaderLines("X: y\n", 1000000), InputStatus::Refused },
        { "folded lines count", TnefWithHeaderLines("Subject: a\n" + std::string(" b\n"), kMaxHeaderLines),
            InputStatus::Refused },
        { "one header line over the byte cap",
            TnefWithHeaderLines("X: " + std::string(kMaxHeaderBytes, 'y') + "\n", 1), InputStatus::Refused },
        { "part header of a million lines", PartsWithHeaderLines(1, 1000000), InputStatus::Refused },
        { "parts each under the cap, the message over it",
            PartsWithHeaderLines(kMaxMessageHeaderLines / (kMaxHeaderLines - 1) + 1, kMaxHeaderLines - 1),
            InputStatus::Refused },
        { "mbox messages each under the cap", mbox, InputStatus::Converted },
        // The earlier messages are parsed before the last one is read: none of them is converted.
        { "mbox whose last message's header is over the cap",
            mbox + "From alex@example.org Mon Jan  1 00:00:00 2024\n"
                + TnefWithHeaderLines("X: y\n", 1000000),
            InputStatus::Refused },
    };
    TempFolder temp;
    for (const auto& c : cases) {
        const std::string path = temp.Write("message.eml", c.message);
        const std::string out = temp.Output();
        ConversionRun run = RunInto(out);
        // The mbox whose last e-mail is over the cap is refused whole, even though the earlier
        // ones would pass.
        EXPECT_EQ(ConvertInput(run, path).status, c.status) << c.name;
        if (c.status == InputStatus::Refused) {
            EXPECT_TRUE(run.Files().empty()) << c.name;
        }
        // Empties the output so each case's listing starts from nothing.
        std::filesystem::remove_all(out);
    }
}

} // namespace
