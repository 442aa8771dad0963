// Damaged and hostile RTF: shown as far as it goes, never a crash, a hang or unbounded growth.
#include "parser.h"
#include "recordingoutput.h"
#include "rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct DamagedCase {
    const char* name;
    QByteArray rtf;
    const char16_t* text; // what the document shows
    RtfReadStatus status;
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

// For example, Repeated("{", 3) gives "{{{"; the cases use it for inputs thousands of pieces long.
QByteArray Repeated(const char* piece, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += piece;
    }
    return bytes;
}

std::vector<DamagedCase> DamagedCases()
{
    return {
        { "unclosed_group", "{\\rtf1 abc{\\b def", u"abcdef", RtfReadStatus::Damaged },
        { "extra_closing_braces", "{\\rtf1 a}}}}", u"a", RtfReadStatus::Ok },
        { "cut_in_control_word", "{\\rtf1 ab\\par cd\\b", u"ab\ncd", RtfReadStatus::Damaged },
        { "cut_after_backslash", "{\\rtf1 ab\\", u"ab", RtfReadStatus::Damaged },
        { "cut_hex_escape", "{\\rtf1 a\\'4", u"a", RtfReadStatus::Damaged },
        { "bad_hex_escape", "{\\rtf1 a\\'zzb}", u"azzb", RtfReadStatus::Damaged },
        { "bin_longer_than_input", "{\\rtf1 a\\bin999999 bc}", u"a", RtfReadStatus::Damaged },
        { "bin_negative", "{\\rtf1 a\\bin-5 b}", u"ab", RtfReadStatus::Ok },
        { "huge_parameters",
            "{\\rtf1\\fs99999999999999999999\\li-99999999999\\sb9999999999\\uc999999999 x\\u99999999999 y}",
            u"x", RtfReadStatus::Damaged },
        { "overlong_control_word", "{\\rtf1 a\\" + Repeated("q", 5000) + " b}", u"ab",
            RtfReadStatus::Damaged },
        { "nesting_far_too_deep", "{\\rtf1 a" + Repeated("{", 100000) + "b" + Repeated("}", 100000) + "c}",
            u"abc", RtfReadStatus::Damaged },
        { "nesting_never_closed", "{\\rtf1 a" + Repeated("{\\b ", 50000) + "b", u"ab",
            RtfReadStatus::Damaged },
        { "control_characters_in_text",
            QByteArray("{\\rtf1 a\x01\x00\x1f"
                       "b\x0b}",
                14),
            u"ab", RtfReadStatus::Ok },
        { "frame_markers_from_unicode", "{\\rtf1\\uc0 a\\u-560\\u-559\\u-4 \\u8233 b}", u"a\nb",
            RtfReadStatus::Ok },
        { "lone_surrogates", "{\\rtf1\\uc0 a\\u-10179 b\\u-8704 c}", u"a\uFFFDb\uFFFDc", RtfReadStatus::Ok },
        { "garbage_after_header", "{\\rtf1 \xff\xfe\x80{}}}{\\*}\\*\\*x}", u"\u00FF\u00FE\u20AC",
            RtfReadStatus::Ok },
        { "table_without_rows", "{\\rtf1\\cellx-5\\cellx99999999999\\row\\row\\cell x\\nestcell}",
            u"\n\n\n\n\n\nx\t\n", RtfReadStatus::Damaged },
        { "destination_in_wrong_place", "{\\rtf1 a\\fonttbl b\\colortbl;\\red1;}", u"a", RtfReadStatus::Ok },
        { "fldrslt_without_field", "{\\rtf1{\\fldrslt r}{\\*\\fldinst HYPERLINK x} s}", u"r s",
            RtfReadStatus::Ok },
        { "picture_absurd_sizes",
            "{\\rtf1{\\pict\\pngblip\\picwgoal2147483647\\pichgoal-5\\picscalex99999 00}x}", u"x",
            RtfReadStatus::Ok },
    };
}

class Damaged : public ::testing::TestWithParam<DamagedCase> { };

TEST_P(Damaged, ShowsWhatCanBeShown)
{
    // Each case gets a fresh document, so nothing from an earlier case can change its text.
    const DamagedCase& c = GetParam();
    QTextDocument document;
    QTextCursor cursor(&document);
    EXPECT_EQ(ReadRtfInto(c.rtf, cursor), c.status);
    // Laying out forces the document's layout code to run over whatever the damaged input
    // produced.
    document.documentLayout()->documentSize();
    EXPECT_EQ(document.toPlainText(), QString::fromUtf16(c.text));
}

// The name field becomes the test name, so it must hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Damaged, ::testing::ValuesIn(DamagedCases()),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedLimits, PicturesAndTablesStayWithinBounds)
{
    // \picwgoal2147483647 twips with a 1000% scale would be far beyond any screen, so the size is
    // expected capped at 150000 pixels on each side; "00" is a single byte of picture data.
    const RecordingOutput out = Record("{\\rtf1{\\pict\\pngblip\\picwgoal2147483647\\pichgoal2147483647"
                                       "\\picscalex1000\\picscaley1000 00}}");
    EXPECT_EQ(out.transcript, u"[png 1 bytes 150000x150000]");
    // 1000 cell boundaries are given, but the comma count shows the row is cut to
    // rtf::kMaxTableCells cells. The 99999999 twip boundaries appear clamped to 31680.
    const RecordingOutput table
        = Record("{\\rtf1\\trowd" + Repeated("\\cellx99999999", 1000) + "\\intbl x\\cell\\row}");
    EXPECT_EQ(table.transcript.count(u','), rtf::kMaxTableCells - 1);
    EXPECT_TRUE(table.transcript.contains(u"31680,31680"));
}

// Every prefix of a body that uses every feature, each in a buffer of exactly its size, so that any
// read past the end trips AddressSanitizer.
TEST(DamagedLimits, EveryPrefixReadsWithinItsBytes)
{
    // The body covers font and colour tables, code pages, Unicode, fields, tables, pictures, list
    // text, \bin, HTML tags and \htmlrtf. Every prefix therefore ends in the middle of a different
    // construct.
    const QByteArray full
        = R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fcharset128 G;}})"
          R"({\colortbl;\red255\green0\blue0;}{\*\generator x;}\uc1\pard\qc\li720\fs20 )"
          R"(a\b b\b0\'e9\u8364?{\f1\'82\'a0}{\cf1\ul c}\par\line\tab\page)"
          R"({\field{\*\fldinst HYPERLINK "http://x/"}{\fldrslt l}})"
          R"(\trowd\cellx100\cellx200\pard\intbl t\cell u\cell\row\pard)"
          R"({\pict\pngblip\picwgoal10\pichgoal10 89504e47}{\pntext 1.\tab}x\bin2 ab)"
          R"({\*\htmltag1 <p>}\htmlrtf z\htmlrtf0 end\par})";
    // Lengths run from 0 up to and including the full size, so the complete body is read too.
    for (qsizetype length = 0; length <= full.size(); ++length) {
        // Even the empty prefix gets a one-byte allocation, but the view passed on covers only
        // length bytes.
        const auto buffer
            = std::make_unique<char[]>(static_cast<std::size_t>(std::max<qsizetype>(length, 1)));
        std::memcpy(buffer.get(), full.constData(), static_cast<std::size_t>(length));
        QTextDocument document;
        QTextCursor cursor(&document);
        // The status is ignored; only reading within the buffer matters.
        ReadRtfInto(QByteArrayView(buffer.get(), length), cursor);
    }
    QByteArray html = full;
    // With \fromhtml1 added after \ansi, the same prefixes go through the HTML path, read by
    // rtf::Read into a RecordingOutput with no document.
    html.replace("\\ansi", "\\ansi\\fromhtml1");
    for (qsizetype length = 0; length <= html.size(); ++length) {
        const auto buffer
            = std::make_unique<char[]>(static_cast<std::size_t>(std::max<qsizetype>(length, 1)));
        std::memcpy(buffer.get(), html.constData(), static_cast<std::size_t>(length));
        RecordingOutput out;
        rtf::Read(QByteArrayView(buffer.get(), length), out);
    }
}

} // namespace
