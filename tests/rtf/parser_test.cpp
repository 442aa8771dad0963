// The group-state machine, checked on the events it hands to a recording output.
#include "controlwords.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

namespace {

// One table-driven text case: the gtest name suffix, the RTF input, and the expected transcript in
// UTF-16, written with RecordingOutput's markers.
struct TextCase {
    const char* name;
    const char* rtf;
    const char16_t* transcript;
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParserText : public ::testing::TestWithParam<TextCase> { };

TEST_P(ParserText, GivesTheTextAsWritten)
{
    const TextCase& c = GetParam();
    RtfReadStatus status {};
    // Record writes the reader's status through the pointer, so every text case is also required
    // to read without error.
    const RecordingOutput out = Record(QByteArray(c.rtf), &status);
    EXPECT_EQ(out.transcript, QString::fromUtf16(c.transcript)) << c.rtf;
    EXPECT_EQ(status, RtfReadStatus::Ok);
}

const TextCase kTextCases[] = {
    { "plain_text", R"({\rtf1 Hello world})", u"Hello world" },
    { "delimiter_space_belongs_to_word", R"({\rtf1\b  two\b0  spaces})", u" two spaces" },
    { "line_ends_are_not_text", "{\\rtf1 one\r\ntwo\nthree}", u"onetwothree" },
    { "escaped_newline_is_par", "{\\rtf1 a\\\nb}", u"a\u00B6b" },
    { "control_symbols", R"({\rtf1 a\\b\{c\}d\~e\-f\_g})", u"a\\b{c}d\u00A0e\u00ADf\u2011g" },
    { "symbol_words", R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\tab.})",
        u"\u2014\u2013\u2022\u2018\u2019\u201C\u201D\t." },
    { "groups_do_not_show", R"({\rtf1 a{b{c}d}e})", u"abcde" },
    { "hex_bytes_windows_1252", R"({\rtf1\ansi caf\'e9 \'80\'96})", u"caf\u00E9 \u20AC\u2013" },
    { "undefined_1252_byte_kept", R"({\rtf1\ansi x\'81y})", u"x\u0081y" },
    { "unicode_skips_one_fallback", R"({\rtf1\uc1 \u8364?x})", u"\u20ACx" },
    { "unicode_negative_value", R"({\rtf1 \u-3913?})", u"\uF0B7" },
    { "unicode_uc2_skips_two", R"({\rtf1\uc2 \u20320\'c4\'e3!})", u"\u4F60!" },
    { "unicode_uc0_skips_nothing", R"({\rtf1\uc0 \u233 e})", u"\u00E9e" },
    { "unicode_skip_counts_control_word", R"({\rtf1\uc1\u8220\ldblquote x})", u"\u201Cx" },
    { "unicode_skip_ends_at_group", R"({\rtf1\uc2{\u945}bc})", u"\u03B1bc" },
    { "unicode_code_point_past_ffff", R"({\rtf1\uc1 \u128512?x})", u"\U0001F600x" },
    { "unicode_past_last_code_point_dropped", R"({\rtf1\uc1 \u1114112?x})", u"x" },
    { "uc_is_scoped_to_group", R"({\rtf1{\uc3 }\u946 xy})", u"\u03B2y" },
    { "surrogate_pair", R"({\rtf1\uc0\u-10179\u-8704 })", u"\U0001F600" },
    { "unknown_starred_destination_skipped", R"({\rtf1 a{\*\unknownthing b{c}}d})", u"ad" },
    { "unknown_word_ignored_text_kept", R"({\rtf1 a\unknownword b})", u"ab" },
    { "known_destinations_skipped", R"({\rtf1{\info{\title T}}{\stylesheet{\s0 Normal;}}{\header H}x})",
        u"x" },
    { "bin_skipped", "{\\rtf1 a{\\*\\blob\\bin3 }}}}b}", u"ab" },
    { "bin_outside_picture_skipped", "{\\rtf1 a\\bin4 {}\\}b}", u"ab" },
    { "hidden_text", R"({\rtf1 a{\v hidden}b\v c\v0 d})", u"abd" },
    { "list_text_shown", R"({\rtf1{\pntext\'b7\tab}item\par{\*\pn\pnlvlblt{\pntxtb X}}})",
        u"\u00B7\titem\u00B6" },
    { "listtext_shown", R"({\rtf1{\listtext 1.\tab}first\par})", u"1.\tfirst\u00B6" },
    { "field_shows_result", R"({\rtf1{\field{\*\fldinst PAGE}{\fldrslt 7}} pages})", u"7 pages" },
    { "line_and_page", R"({\rtf1 a\line b\page c})", u"a\u21B5b[page]c" },
    { "sect_is_par", R"({\rtf1 a\sect b})", u"a\u00B6b" },
    { "object_result_shown", R"({\rtf1{\object\objemb{\*\objdata 0102}{\result R}}})", u"R" },
    { "nonshppict_skipped", R"({\rtf1{\nonshppict{\pict\wmetafile8 0102}}x})", u"x" },
    { "footnote_skipped", R"({\rtf1 a{\footnote note}b})", u"ab" },
    { "text_after_document_ignored", R"({\rtf1 a}trailing{\b x})", u"a" },
    { "fldinst_nested_groups", R"({\rtf1{\field{\*\fldinst{ HYPERLINK }{"x"}}{\fldrslt L}}})", u"L" },
};

// The case name becomes the test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ParserText, ::testing::ValuesIn(kTextCases),
    [](const auto& info) { return std::string(info.param.name); });

struct CodePageCase {
    const char* name;
    const char* rtf;
    const char16_t* transcript;
};

class ParserCodePage : public ::testing::TestWithParam<CodePageCase> { };

// Each case uses a different code page, chosen through \ansicpg, \mac, a font's \fcharset or \cpg,
// or \deff.
TEST_P(ParserCodePage, DecodesTheBytesOfTheRightCodePage)
{
    const CodePageCase& c = GetParam();
    const RecordingOutput out = Record(QByteArray(c.rtf));
    EXPECT_EQ(out.transcript, QString::fromUtf16(c.transcript)) << c.rtf;
    // A U+FFFD replacement character anywhere would mean some bytes failed to decode. Even a lone
    // lead byte at the end, as in cut_double_byte_keeps_byte, must come out as a character rather
    // than U+FFFD.
    EXPECT_FALSE(out.transcript.contains(QChar(0xFFFD)));
}

// In font_charset_overrides_ansicpg the same byte gives two different characters, one under \f1's
// charset and one under \ansicpg once \f0 is selected again. A trail byte written as an escaped
// backslash still pairs with its lead byte. An unknown code page decodes as 1252. The font name in
// the last case has to be decoded too, but it never appears in the transcript.
const CodePageCase kCodePageCases[] = {
    { "ansicpg_1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", u"\u041F\u0440\u0438" },
    { "raw_8bit_text_in_ansicpg", "{\\rtf1\\ansi\\ansicpg1253 \xe1\xe2}", u"\u03B1\u03B2" },
    { "font_charset_overrides_ansicpg",
        R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial CYR;}}\f1\'c0\f0\'c0})",
        u"\u0410\u00C0" },
    { "font_cpg_overrides_charset", R"({\rtf1{\fonttbl{\f1\fcharset0\cpg1250 X;}}\f1\'b9})", u"\u0105" },
    { "shift_jis_pairs", R"({\rtf1{\fonttbl{\f1\fcharset128 MS Gothic;}}\f1\'82\'a0\'82\'a2})",
        u"\u3042\u3044" },
    { "shift_jis_escaped_trail_byte", "{\\rtf1{\\fonttbl{\\f1\\fcharset128 G;}}\\f1\\'83\\\\\\'83\\'93}",
        u"\u30BD\u30F3" },
    { "gbk", R"({\rtf1\ansicpg936 \'c4\'e3\'ba\'c3})", u"\u4F60\u597D" },
    { "big5", R"({\rtf1{\fonttbl{\f0\fcharset136 M;}}\'a4\'a4})", u"\u4E2D" },
    { "korean", R"({\rtf1{\fonttbl{\f0\fcharset129 M;}}\'c7\'d1})", u"\uD55C" },
    { "hebrew_charset", R"({\rtf1{\fonttbl{\f0\fcharset177 D;}}\'f9})", u"\u05E9" },
    { "thai_charset", R"({\rtf1{\fonttbl{\f0\fcharset222 T;}}\'a1})", u"\u0E01" },
    { "symbol_font_bullets", R"({\rtf1{\fonttbl{\f3\fcharset2 MT Extra;}}\f3\'b7\'a7\'41})",
        u"\u2022\u25AA\u0041" },
    { "mac_roman", R"({\rtf1\mac \'8a})", u"\u00E4" },
    { "utf8_code_page", R"({\rtf1\ansicpg65001 \'c3\'a9})", u"\u00E9" },
    { "unknown_code_page_is_1252", R"({\rtf1\ansicpg99999 \'e9})", u"\u00E9" },
    { "cut_double_byte_keeps_byte", R"({\rtf1\ansicpg932 a\'82})", u"a\u0082" },
    { "koi8_r", R"({\rtf1\ansi\ansicpg20866 \'f0\'d2\'c9\'d7\'c5\'d4})",
        u"\u041F\u0440\u0438\u0432\u0435\u0442" },
    { "koi8_u", R"({\rtf1\ansi\ansicpg21866 \'a4})", u"\u0454" },
    { "johab_charset", R"({\rtf1{\fonttbl{\f0\fcharset130 J;}}\'88\'61})", u"\uAC00" },
    { "gb18030", R"({\rtf1\ansicpg54936 \'81\'30\'81\'30})", u"\u0080" },
    { "mac_cyrillic", R"({\rtf1\ansicpg10007 \'8f})", u"\u041F" },
    { "deff_gives_default_code_page", R"({\rtf1\deff1{\fonttbl{\f1\fcharset161 G;}}\'e1})", u"\u03B1" },
    { "font_name_decoded_with_its_charset", R"({\rtf1{\fonttbl{\f1\fcharset128 \'82\'6c\'82\'72;}}\f1 x})",
        u"x" },
};

INSTANTIATE_TEST_SUITE_P(Cases, ParserCodePage, ::testing::ValuesIn(kCodePageCases),
    [](const auto& info) { return std::string(info.param.name); });

struct SymbolFontCase {
    const char* name;
    const char* body; // after a font table of f0 Calibri, f1 Symbol, f2 Wingdings, f3 Webdings
    const char16_t* transcript;
    // Every recorded run of the case must carry this family, and an empty string means no family.
    const char* fontFamily; // of every run
};

class ParserSymbolFont : public ::testing::TestWithParam<SymbolFontCase> { };

// Text in a symbol font Unicode maps becomes the characters the font draws, in the default font, so
// that no installed font of the symbol font's name (in whatever encoding) decides what shows.
TEST_P(ParserSymbolFont, GivesTheCharactersTheFontDraws)
{
    const SymbolFontCase& c = GetParam();
    // The font table gives f0 Calibri as the default through \deff0, and three symbol-charset
    // fonts. Symbol carries a \*\panose group that the reader must skip rather than show.
    const QByteArray rtf = QByteArray(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Calibri;})"
                                      R"({\f1\froman\fcharset2\fprq2{\*\panose 05050102010706020507}Symbol;})"
                                      R"({\f2\fnil\fcharset2 Wingdings;}{\f3\fnil\fcharset2 Webdings;}})")
        + c.body + "}";
    const RecordingOutput out = Record(rtf);
    EXPECT_EQ(out.transcript, QString::fromUtf16(c.transcript)) << c.body;
    // Without this, a case that recorded no runs would pass the family loop without any check.
    ASSERT_FALSE(out.runs.empty());
    for (const RecordedRun& run : out.runs) {
        EXPECT_EQ(run.format.fontFamily, QString::fromLatin1(c.fontFamily)) << run.text.toStdString();
    }
}

const SymbolFontCase kSymbolFontCases[] = {
    { "symbol_bullet", R"(\f1\'b7\f0  Item)", u"\u2022 Item", "Calibri" },
    { "symbol_greek_and_math", R"(\f1 abgW p\'b3\'a5\'ae\'d2)",
        u"\u03B1\u03B2\u03B3\u03A9 \u03C0\u2265\u221E\u2192\u00AE", "Calibri" },
    { "symbol_private_use_escape", R"(\f1\u61623?\u-3913?)", u"\u2022\u2022", "Calibri" },
    { "symbol_code_without_character_keeps_its_byte", R"(\f1\'60\u61536?)", u"`\uF060", "Calibri" },
    { "symbol_escape_outside_private_use_kept", R"(\f1\u8364?\u945?)", u"\u20AC\u03B1", "Calibri" },
    { "wingdings_faces", R"(\f2 JKL)", u"\u263A\U0001F610\u2639", "Calibri" },
    { "wingdings_list_bullets", R"(\f2\'a7\'d8\'fc\'76\'71\'6e\'6c\'a8\'9f)",
        u"\u25AA\u27A2\u2714\u2756\u2751\u25A0\u25CF\u25FB\u2022", "Calibri" },
    { "wingdings_arrows_and_cross", R"(\f2\'e8\'f0\'fb)", u"\u2794\u21E8\u2718", "Calibri" },
    { "wingdings_private_use_escape", R"(\f2\uc0\u61514\u61692)", u"\u263A\u2714", "Calibri" },
    { "webdings", R"(\f3\'61\'ff)", u"\u2714\U0001F54A", "Calibri" },
    { "symbol_default_font_gives_no_family", R"(\deff1 a\'b7)", u"\u03B1\u2022", "" },
    { "other_symbol_font_keeps_its_bytes_and_name",
        R"({\fonttbl{\f4\fcharset2 MT Extra;}}\f4\'b7\'a7\'41\u61623?)", u"\u2022\u25AA\u0041\uF0B7",
        "MT Extra" },
    { "symbol_name_in_another_charset_is_text", R"({\fonttbl{\f5\fcharset0 Symbol;}}\f5 a\'b7)", u"a\u00B7",
        "Symbol" },
};

INSTANTIATE_TEST_SUITE_P(Cases, ParserSymbolFont, ::testing::ValuesIn(kSymbolFontCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParserFormat, CharacterFormattingFollowsGroupsAndPlain)
{
    const RecordingOutput out
        = Record(R"({\rtf1\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fmodern Courier New;}})"
                 R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
                 R"(n {\b b {\i bi}} {\ul u\ulnone n2} {\ul0 u0} {\strike s} )"
                 R"({\fs40 big} {\f1 mono} {\cf1 red} {\cb2 onblue} {\highlight1 hl} )"
                 R"({\super up\nosupersub mid\sub down} {\b\i\plain reset} {\caps c}{\scaps sc}})");
    // RunWith returns the first run containing the text, so each probe is chosen to match only its
    // intended run. A missing run is reported and yields a default CharFormat, so the checks that
    // follow fail instead of crashing.
    auto at = [&](const char* text) {
        const RecordedRun* run = out.RunWith(QString::fromUtf8(text));
        EXPECT_NE(run, nullptr) << text;
        return run ? run->format : rtf::CharFormat {};
    };
    const rtf::CharFormat n = at("n ");
    EXPECT_FALSE(n.bold);
    EXPECT_EQ(n.fontFamily, u"Arial");
    // With no \fs, the size is 24 half-points, and \deff0 gives the unformatted run the family
    // Arial.
    EXPECT_EQ(n.fontSizeHalfPoints, 24);
    EXPECT_TRUE(at("b ").bold);
    EXPECT_TRUE(at("bi").bold && at("bi").italic);
    EXPECT_TRUE(at("u").underline);
    EXPECT_FALSE(at("n2").underline);
    EXPECT_FALSE(at("u0").underline);
    EXPECT_TRUE(at("s").strike);
    EXPECT_EQ(at("big").fontSizeHalfPoints, 40);
    EXPECT_EQ(at("mono").fontFamily, u"Courier New");
    EXPECT_EQ(at("red").foreground, QColor(255, 0, 0));
    EXPECT_FALSE(at("red").background.has_value());
    EXPECT_EQ(at("onblue").background, QColor(0, 0, 255));
    // \highlight indexes the colour table in the same way as \cb, so \highlight1 gives the red of
    // entry 1 as the background.
    EXPECT_EQ(at("hl").background, QColor(255, 0, 0));
    EXPECT_EQ(at("up").position, rtf::VerticalPosition::Super);
    EXPECT_EQ(at("mid").position, rtf::VerticalPosition::Normal);
    EXPECT_EQ(at("down").position, rtf::VerticalPosition::Sub);
    EXPECT_TRUE(!at("reset").bold && !at("reset").italic);
    EXPECT_EQ(at("sc").capitals, rtf::Capitals::Small);
    EXPECT_EQ(at("c").capitals, rtf::Capitals::All);
}

TEST(ParserFormat, AutoColourAndMissingEntriesGiveNoColour)
{
    // The colour table's first entry is empty. \cf0 means automatic colour, \cf9 is past the
    // table's end, and neither gives a foreground. \cf1 is the first real entry.
    const RecordingOutput out
        = Record(R"({\rtf1{\colortbl;\red1\green2\blue3;}{\cf0 auto}{\cf9 none}{\cf1 set}})");
    EXPECT_FALSE(out.RunWith("auto")->format.foreground.has_value());
    EXPECT_FALSE(out.RunWith("none")->format.foreground.has_value());
    EXPECT_EQ(out.RunWith("set")->format.foreground, QColor(1, 2, 3));
}

TEST(ParserFormat, ParagraphFormatGoesWithItsParagraphEnd)
{
    const RecordingOutput out
        = Record(R"({\rtf1\pard\qc c\par\qr r\par\qj j\par\pard\li720\ri360\fi-360\sb120\sa240 )"
                 R"(i\par\pard\sl-300 x\par\sl360\slmult1 m\par\pard\tx1440\tx2880 t\par\pard last})");
    // Seven \par give seven EndParagraph calls, and each carries the format in effect when its
    // \par is read. \pard resets that format to default.
    ASSERT_EQ(out.paragraphs.size(), 7u);
    EXPECT_EQ(out.paragraphs[0].alignment, rtf::Alignment::Center);
    EXPECT_EQ(out.paragraphs[1].alignment, rtf::Alignment::Right);
    EXPECT_EQ(out.paragraphs[2].alignment, rtf::Alignment::Justify);
    const rtf::ParaFormat& indented = out.paragraphs[3];
    EXPECT_EQ(indented.alignment, rtf::Alignment::Left);
    EXPECT_EQ(indented.leftIndent, 720);
    EXPECT_EQ(indented.rightIndent, 360);
    EXPECT_EQ(indented.firstIndent, -360);
    EXPECT_EQ(indented.spaceBefore, 120);
    EXPECT_EQ(indented.spaceAfter, 240);
    // A negative \sl means exactly that many twips, stored as a positive 300. \slmult1 makes
    // \sl360 a multiple rule instead.
    EXPECT_EQ(out.paragraphs[4].lineRule, rtf::LineSpacingRule::Exactly);
    EXPECT_EQ(out.paragraphs[4].lineSpacing, 300);
    EXPECT_EQ(out.paragraphs[5].lineRule, rtf::LineSpacingRule::Multiple);
    EXPECT_EQ(out.paragraphs[5].lineSpacing, 360);
    EXPECT_EQ(out.paragraphs[6].tabStops, (std::vector<int> { 1440, 2880 }));
    // The closing "last" has no \par, so its format arrives through Finish. \pard just before it
    // makes that format the default.
    EXPECT_EQ(out.last, rtf::ParaFormat {});
    EXPECT_TRUE(out.transcript.endsWith(u"last"));
}

TEST(ParserFormat, FromTextBodiesArePlain)
{
    const RecordingOutput out
        = Record(R"({\rtf1\ansi\fromtext{\fonttbl{\f0 Arial;}}\f0\fs20\b\qc plain\par})");
    ASSERT_EQ(out.runs.size(), 1u);
    EXPECT_EQ(out.runs[0].format, rtf::CharFormat {});
    EXPECT_EQ(out.paragraphs.at(0), rtf::ParaFormat {});
}

struct TableCase {
    const char* name;
    const char* rtf;
    const char16_t* transcript;
};

class ParserTable : public ::testing::TestWithParam<TableCase> { };

TEST_P(ParserTable, GivesRowsAndCells)
{
    const TableCase& c = GetParam();
    EXPECT_EQ(Record(QByteArray(c.rtf)).transcript, QString::fromUtf16(c.transcript)) << c.rtf;
}

// In the transcript, "[row ...]" lists the \cellx right edges, "|" ends a cell, and "[/table]"
// comes when text leaves the table. Row properties placed after the cells, as in
// word_style_row_properties_after_cells, still end the row. Nested-table cells become text:
// \nestcell gives a tab and \nestrow a paragraph end. A table still open at the end is closed even
// though its last cell lacks \cell.
const TableCase kTableCases[] = {
    { "two_by_two",
        R"({\rtf1 before\par\trowd\cellx1000\cellx2000\pard\intbl a\cell b\cell\row)"
        R"(\trowd\cellx1000\cellx2000\pard\intbl c\cell d\cell\row\pard after\par})",
        u"before\u00B6[row 1000,2000]a|b|[/row][row 1000,2000]c|d|[/row][/table]after\u00B6" },
    { "word_style_row_properties_after_cells",
        R"({\rtf1\trowd\cellx500\pard\intbl{x\cell}{\trowd\cellx500\row}\pard y})",
        u"[row 500]x|[/row][/table]y" },
    { "paragraphs_inside_a_cell", R"({\rtf1\trowd\cellx900\intbl p1\par p2\cell\row})",
        u"[row 900]p1\u00B6p2|[/row][/table]" },
    { "empty_cells", R"({\rtf1\trowd\cellx1\cellx2\cellx3\intbl\cell\cell x\cell\row})",
        u"[row 1,2,3]||x|[/row][/table]" },
    { "row_without_cell_definitions", R"({\rtf1\intbl a\cell b\cell\row\pard c})",
        u"[row ]a|b|[/row][/table]c" },
    { "nested_table_kept_in_outer_cell",
        R"({\rtf1\trowd\cellx4000\intbl outer {\itap2 in1\nestcell in2\nestcell{\*\nesttableprops\trowd\cellx100\nestrow}})"
        R"(\par tail\cell\row})",
        u"[row 4000]outer in1\tin2\t\u00B6\u00B6tail|[/row][/table]" },
    { "table_open_at_end_is_closed", R"({\rtf1\trowd\cellx100\intbl a\cell b)",
        u"[row 100]a|b[/row][/table]" },
};

INSTANTIATE_TEST_SUITE_P(Cases, ParserTable, ::testing::ValuesIn(kTableCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParserTable, CellsPastTheLimitBecomeTabs)
{
    // No \cellx, so the row starts with an empty edge list.
    QByteArray rtf = R"({\rtf1\trowd\intbl )";
    for (int i = 0; i < rtf::kMaxTableCells + 2; ++i) {
        rtf += "c\\cell ";
    }
    rtf += "\\row}";
    const RecordingOutput out = Record(rtf);
    // Of kMaxTableCells + 2 \cell words, exactly kMaxTableCells end cells. The last two become
    // tabs inside the final cell.
    EXPECT_EQ(out.transcript.count(u'|'), rtf::kMaxTableCells);
    EXPECT_TRUE(out.transcript.endsWith(u"c\tc\t[/row][/table]"));
}

struct LinkCase {
    const char* instruction;
    const char16_t* target;
};

TEST(ParserField, HyperlinkResultCarriesItsTarget)
{
    // In these raw strings "\\l" is an escaped backslash, so the field instruction reads \l. A
    // quoted target keeps its inner space, and an unquoted one is trimmed. The keyword matches in
    // any letter case. \l adds "#" and the bookmark, and \o's tooltip is passed over. A field
    // other than HYPERLINK gives an empty target.
    const LinkCase cases[] = {
        { R"(HYPERLINK "http://example.org/a b")", u"http://example.org/a b" },
        { R"( HYPERLINK http://example.org/x )", u"http://example.org/x" },
        { R"(hyperlink "http://example.org/" \\l "part2")", u"http://example.org/#part2" },
        { R"(HYPERLINK \\l "top")", u"#top" },
        { R"(HYPERLINK \\o "tip" "mailto:a@example.org")", u"mailto:a@example.org" },
        { R"(INCLUDEPICTURE "x.png")", u"" },
    };
    for (const LinkCase& c : cases) {
        const QByteArray rtf
            = QByteArray(R"({\rtf1 a{\field{\*\fldinst )") + c.instruction + R"(}{\fldrslt {\ul link}}} b})";
        const RecordingOutput out = Record(rtf);
        EXPECT_EQ(out.transcript, u"alink b") << c.instruction;
        const RecordedRun* run = out.RunWith("link");
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->format.linkTarget, QString::fromUtf16(c.target)) << c.instruction;
        // The target belongs only to the field result. The text after the field must carry none.
        EXPECT_TRUE(out.RunWith(" b")->format.linkTarget.isEmpty());
    }
}

TEST(ParserPicture, PngAndJpegAreGivenWithTheirSize)
{
    // Byte counts come from hex digit pairs, with spaces ignored: "89504e47 0d0a" is 6 bytes. The
    // goal sizes give 300x150 twips directly. Without them, \picw4 and \pich2 give 60x30, that is
    // 15 twips per unit. The scales change 200x100 to 100x200 (200*50/100 and 100*200/100).
    // Metafile, EMF, DIB and Mac pictures produce nothing. A \bin picture with no size reports
    // 0x0.
    const RecordingOutput out
        = Record(R"({\rtf1 a{\pict\pngblip\picw10\pich5\picwgoal300\pichgoal150 89504e47 0d0a}b)"
                 R"({\pict\jpegblip\picw4\pich2 ffd8ff}c)"
                 R"({\pict\pngblip\picwgoal200\pichgoal100\picscalex50\picscaley200 00}d)"
                 R"({\pict\wmetafile8\picw10\pich10 0102030405}e)"
                 R"({\pict\emfblip 0102}{\pict\dibitmap0 0102}{\pict\macpict 01}f)"
                 "{\\pict\\pngblip\\bin3 \x01\x02\x03}g}");
    EXPECT_EQ(out.transcript,
        u"a[png 6 bytes 300x150]b[jpeg 3 bytes 60x30]c[png 1 bytes 100x200]def"
        u"[png 3 bytes 0x0]g");
}

TEST(ParserPicture, ShapePictureShownAndItsFallbackSkipped)
{
    const RecordingOutput out = Record(R"({\rtf1{\*\shppict{\pict\pngblip\picwgoal15\pichgoal15 01}})"
                                       R"({\nonshppict{\pict\wmetafile8 01}}})");
    EXPECT_EQ(out.transcript, u"[png 1 bytes 15x15]");
}

TEST(ParserPicture, AttachmentPlacesAreCountedInTheBodyOnly)
{
    // Marked ignorable or not, in a table cell too; not in a skipped destination nor in HTML.
    const RecordingOutput out = Record(R"({\rtf1 a{\*\objattph}b\objattph\'20c{\*\generator x\objattph})"
                                       R"({\trowd\cellx100\intbl d\objattph\cell\row}\pard e})");
    // Places are numbered 0, 1, 2 in body order, whether or not the word is marked ignorable. The
    // \'20 after the second gives the space before "c". The \objattph inside \*\generator is not
    // counted.
    EXPECT_EQ(out.transcript, u"a[place 0]b[place 1] c[row 100]d[place 2]|[/row][/table]e");
    const RecordingOutput html = Record(R"({\rtf1\fromhtml1 {\*\htmltag <p>}\objattph{\*\htmltag </p>}})");
    // In HTML mode the place is not reported, and only the HTML itself comes out.
    EXPECT_EQ(html.transcript, u"[html]");
    EXPECT_EQ(html.html, QStringLiteral("<p></p>"));
}

TEST(ParserHtml, RebuildsTheEncapsulatedHtml)
{
    const RecordingOutput out = Record(
        R"({\rtf1\ansi\ansicpg1252\fromhtml1 \deff0{\fonttbl{\f0\fswiss Arial;}})"
        "\r\n"
        R"({\*\htmltag19 <html>}{\*\htmltag34 <head>}{\*\htmltag1 \par }{\*\htmltag41 </head>})"
        R"({\*\htmltag50 <body>}\htmlrtf {\htmlrtf0 )"
        "\r\n"
        R"({\*\htmltag64 <p>}\htmlrtf {\htmlrtf0 caf\'e9 {\*\htmltag84 &lt;}\htmlrtf <\htmlrtf0 x\u8364?)"
        R"({\*\htmltag84 &nbsp;}\htmlrtf \'a0\htmlrtf0 \{y\}\tab z)"
        R"({\*\htmltag72 </p>}\htmlrtf\par}\htmlrtf0)"
        "\r\n"
        R"(\htmlrtf \par\htmlrtf0 {\*\htmltag58 </body>}{\*\htmltag27 </html>}}})");
    EXPECT_EQ(out.transcript, u"[html]");
    EXPECT_EQ(out.html,
        QString::fromUtf16(u"<html><head>\r\n</head><body><p>caf\u00E9 &lt;x\u20AC&nbsp;{y}\tz</p>"
                           u"</body></html>"));
}

TEST(ControlWords, TableIsSortedAndFound)
{
    // FindControlWord is only checked on a table that ControlWordTableIsSorted accepts. Each found
    // entry must carry the exact name asked for, and unknown or empty names give null.
    EXPECT_TRUE(rtf::ControlWordTableIsSorted());
    for (const char* name : { "ansi", "b", "pard", "zwnj", "ulnone", "fldrslt" }) {
        const rtf::ControlWord* word = rtf::FindControlWord(name);
        ASSERT_NE(word, nullptr) << name;
        EXPECT_EQ(word->name, name);
    }
    EXPECT_EQ(rtf::FindControlWord("bogus"), nullptr);
    EXPECT_EQ(rtf::FindControlWord(""), nullptr);
}

} // namespace
