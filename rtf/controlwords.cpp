// The sorted control-word table and its lookup.
#include "controlwords.h"

#include "picturereader.h"

#include <algorithm>
#include <iterator>

namespace rtf {

namespace {

using W = Word;

// The row carries a fixed value that the reader applies when the word appears. For example,
// Flag("qc", W::Align, Center) stores Center as an int, and words such as \plain keep the default
// 0. The clamp range stays at the full int range, and the member pointers and text stay empty.
constexpr ControlWord Flag(std::string_view name, Word word, int value = 0)
{
    return { name, WordKind::Flag, word, value, INT_MIN, INT_MAX, nullptr, nullptr, nullptr, {} };
}

constexpr ControlWord Toggle(std::string_view name, Word word)
{
    return { name, WordKind::Toggle, word, 0, INT_MIN, INT_MAX, nullptr, nullptr, nullptr, {} };
}

constexpr ControlWord Value(std::string_view name, Word word, int low = INT_MIN, int high = INT_MAX)
{
    return { name, WordKind::Value, word, 0, low, high, nullptr, nullptr, nullptr, {} };
}

// All five paragraph lengths share Word::ParaLength. The member pointer tells them apart, so the
// reader can write the clamped parameter straight into ParaFormat without a case per word. Indents
// allow negative values, while \sb and \sa start at 0.
constexpr ControlWord Length(std::string_view name, int ParaFormat::*length, int low, int high)
{
    return { name, WordKind::Value, Word::ParaLength, 0, low, high, length, nullptr, nullptr, {} };
}

// Character values work the same way through a CharState member pointer. \cb and \chcbpat both
// point at CharState::background, so either word sets the same state.
constexpr ControlWord CharValue(
    std::string_view name, int CharState::*field, int low = INT_MIN, int high = INT_MAX)
{
    return { name, WordKind::Value, Word::CharValue, 0, low, high, nullptr, field, nullptr, {} };
}

// Two things choose where the value goes. The Word chooses whose shading it is: the paragraph's,
// or the cell the next \cellx ends. The member pointer chooses which part: fill, pattern or
// percent. Percent rows are bounded by kFullShading, so \shading12000 is taken as 10000.
constexpr ControlWord ShadingValue(
    std::string_view name, Word word, int Shading::*field, int low = INT_MIN, int high = INT_MAX)
{
    return { name, WordKind::Value, word, 0, low, high, nullptr, nullptr, field, {} };
}

// Many names share Word::Skipped, among them headers, footers, info fields and annotations.
// Skipping one more destination needs only a row in its sorted place.
constexpr ControlWord Destination(std::string_view name, Word word)
{
    return { name, WordKind::Destination, word, 0, INT_MIN, INT_MAX, nullptr, nullptr, nullptr, {} };
}

// \sect is given W::Par, so a section break is read as a paragraph end.
constexpr ControlWord Symbol(std::string_view name, Word word)
{
    return { name, WordKind::Symbol, word, 0, INT_MIN, INT_MAX, nullptr, nullptr, nullptr, {} };
}

// The text views a string literal, which has static storage, so the row can hold it for the life
// of the program. Both \tab and \nestcell stand for a tab character.
constexpr ControlWord Character(std::string_view name, std::u16string_view text)
{
    return { name, WordKind::Symbol, Word::Character, 0, INT_MIN, INT_MAX, nullptr, nullptr, nullptr, text };
}

// Sorted by name (byte order): checked by the reader's tests.
constexpr ControlWord kWords[] = {
    Destination("annotation", W::Skipped),
    Flag("ansi", W::Ansi),
    Value("ansicpg", W::AnsiCodePage),
    Destination("atnauthor", W::Skipped),
    Destination("atndate", W::Skipped),
    Destination("atnid", W::Skipped),
    Destination("atnparent", W::Skipped),
    Destination("atnref", W::Skipped),
    Destination("atntime", W::Skipped),
    Destination("author", W::Skipped),
    Toggle("b", W::Bold),
    Value("blue", W::Blue, 0, 255),
    Character("bullet", u"\u2022"),
    Destination("buptim", W::Skipped),
    Toggle("caps", W::Caps),
    CharValue("cb", &CharState::background),
    ShadingValue("cbpat", W::ParaShading, &Shading::fill),
    Symbol("cell", W::Cell),
    Value("cellx", W::CellRight, 0, kMaxTwips),
    CharValue("cf", &CharState::foreground),
    ShadingValue("cfpat", W::ParaShading, &Shading::pattern),
    CharValue("chcbpat", &CharState::background),
    ShadingValue("clcbpat", W::CellShading, &Shading::fill),
    ShadingValue("clcfpat", W::CellShading, &Shading::pattern),
    ShadingValue("clshdng", W::CellShading, &Shading::percent, 0, kFullShading),
    Destination("colortbl", W::ColorTable),
    Destination("comment", W::Skipped),
    Value("cpg", W::CodePage),
    Destination("creatim", W::Skipped),
    Value("deff", W::DefaultFont),
    Destination("doccomm", W::Skipped),
    Character("emdash", u"\u2014"),
    Character("emspace", u"\u2003"),
    Character("endash", u"\u2013"),
    Character("enspace", u"\u2002"),
    Value("f", W::Font),
    Value("fcharset", W::CharSet),
    Length("fi", &ParaFormat::firstIndent, -kMaxTwips, kMaxTwips),
    Destination("field", W::Field),
    Destination("fldinst", W::FieldInstruction),
    Destination("fldrslt", W::FieldResult),
    Destination("fonttbl", W::FontTable),
    Destination("footer", W::Skipped),
    Destination("footerf", W::Skipped),
    Destination("footerl", W::Skipped),
    Destination("footerr", W::Skipped),
    Destination("footnote", W::Skipped),
    Toggle("fromhtml", W::FromHtml),
    Flag("fromtext", W::FromText),
    CharValue("fs", &CharState::sizeHalfPoints, 1, kMaxHalfPoints),
    Value("green", W::Green, 0, 255),
    Destination("header", W::Skipped),
    Destination("headerf", W::Skipped),
    Destination("headerl", W::Skipped),
    Destination("headerr", W::Skipped),
    CharValue("highlight", &CharState::highlight),
    Toggle("htmlrtf", W::HtmlRtf),
    Destination("htmltag", W::HtmlTag),
    Toggle("i", W::Italic),
    Destination("info", W::Skipped),
    Flag("intbl", W::Intbl),
    Value("itap", W::TableLevel),
    Flag("jpegblip", W::PictureType, static_cast<int>(PictureKind::Jpeg)),
    Destination("keywords", W::Skipped),
    Character("ldblquote", u"\u201C"),
    Length("li", &ParaFormat::leftIndent, -kMaxTwips, kMaxTwips),
    Symbol("line", W::Line),
    Destination("listtable", W::Skipped),
    Destination("listtext", W::ListText),
    Character("lquote", u"\u2018"),
    Character("ltrmark", u"\u200E"),
    Flag("mac", W::DocumentCodePage, 10000),
    Destination("mhtmltag", W::Skipped),
    Character("nestcell", u"\t"),
    Symbol("nestrow", W::NestRow),
    Destination("nesttableprops", W::NestTableProps),
    Destination("nonesttables", W::Skipped),
    Destination("nonshppict", W::Skipped),
    Flag("nosupersub", W::Position, static_cast<int>(VerticalPosition::Normal)),
    Destination("objattph", W::AttachmentPlace),
    Destination("objdata", W::Skipped),
    Destination("object", W::Object),
    Destination("operator", W::Skipped),
    Symbol("page", W::Page),
    Symbol("par", W::Par),
    Flag("pard", W::Pard),
    Flag("pc", W::DocumentCodePage, 437),
    Flag("pca", W::DocumentCodePage, 850),
    Value("pich", W::PicHeight, 0, kMaxPictureTwips),
    Value("pichgoal", W::PicHeightGoal, 0, kMaxPictureTwips),
    Value("picscalex", W::PicScaleX, 1, kMaxPictureScale),
    Value("picscaley", W::PicScaleY, 1, kMaxPictureScale),
    Destination("pict", W::Picture),
    Value("picw", W::PicWidth, 0, kMaxPictureTwips),
    Value("picwgoal", W::PicWidthGoal, 0, kMaxPictureTwips),
    Flag("plain", W::Plain),
    Destination("pn", W::Skipped),
    Flag("pngblip", W::PictureType, static_cast<int>(PictureKind::Png)),
    Destination("pntext", W::ListText),
    Destination("printim", W::Skipped),
    Flag("qc", W::Align, static_cast<int>(Alignment::Center)),
    Flag("qd", W::Align, static_cast<int>(Alignment::Justify)),
    Flag("qj", W::Align, static_cast<int>(Alignment::Justify)),
    Flag("ql", W::Align, static_cast<int>(Alignment::Left)),
    Character("qmspace", u"\u2005"),
    Flag("qr", W::Align, static_cast<int>(Alignment::Right)),
    Character("rdblquote", u"\u201D"),
    Value("red", W::Red, 0, 255),
    Destination("result", W::ObjectResult),
    Destination("revtim", W::Skipped),
    Length("ri", &ParaFormat::rightIndent, -kMaxTwips, kMaxTwips),
    Symbol("row", W::Row),
    Character("rquote", u"\u2019"),
    Character("rtlmark", u"\u200F"),
    Length("sa", &ParaFormat::spaceAfter, 0, kMaxTwips),
    Length("sb", &ParaFormat::spaceBefore, 0, kMaxTwips),
    Toggle("scaps", W::SmallCaps),
    Symbol("sect", W::Par),
    ShadingValue("shading", W::ParaShading, &Shading::percent, 0, kFullShading),
    Destination("shppict", W::ShapePicture),
    Value("sl", W::LineSpacing),
    Value("slmult", W::SlMult),
    Toggle("strike", W::Strike),
    Toggle("striked", W::Strike),
    Destination("stylesheet", W::Skipped),
    Flag("sub", W::Position, static_cast<int>(VerticalPosition::Sub)),
    Destination("subject", W::Skipped),
    Flag("super", W::Position, static_cast<int>(VerticalPosition::Super)),
    Character("tab", u"\t"),
    Destination("tc", W::Skipped),
    Destination("title", W::Skipped),
    Flag("trowd", W::Trowd),
    Value("tx", W::TabStop, 0, kMaxTwips),
    Destination("txe", W::Skipped),
    Value("u", W::Unicode),
    Value("uc", W::UnicodeSkip, 0, kMaxUnicodeSkip),
    Toggle("ul", W::Underline),
    Toggle("uld", W::Underline),
    Toggle("uldash", W::Underline),
    Toggle("uldashd", W::Underline),
    Toggle("uldashdd", W::Underline),
    Toggle("uldb", W::Underline),
    Toggle("ulhair", W::Underline),
    Toggle("ulhwave", W::Underline),
    Toggle("ulldash", W::Underline),
    Flag("ulnone", W::UlNone),
    Toggle("ulth", W::Underline),
    Toggle("ulthd", W::Underline),
    Toggle("ulthdash", W::Underline),
    Toggle("ulthdashd", W::Underline),
    Toggle("ulthdashdd", W::Underline),
    Toggle("ulthldash", W::Underline),
    Toggle("ululdbwave", W::Underline),
    Toggle("ulw", W::Underline),
    Toggle("ulwave", W::Underline),
    Toggle("v", W::Hidden),
    Destination("xe", W::Skipped),
    Character("zwj", u"\u200D"),
    Character("zwnj", u"\u200C"),
};

} // namespace

// Names compare as bytes: "ul" sorts before "uld", and "ulnone" before "ulth". A row out of place
// can make the binary search in FindControlWord miss it or a neighbouring row.
bool ControlWordTableIsSorted()
{
    return std::is_sorted(std::begin(kWords), std::end(kWords),
        [](const ControlWord& a, const ControlWord& b) { return a.name < b.name; });
}

const ControlWord* FindControlWord(std::string_view name)
{
    // lower_bound returns the first row whose name is not less than the key. For "sectd", "sect"
    // sorts before it, so the search lands on "shading".
    const auto it = std::lower_bound(std::begin(kWords), std::end(kWords), name,
        [](const ControlWord& entry, std::string_view key) { return entry.name < key; });
    // Both checks are needed. A key that sorts after every name gives the end iterator, and a key
    // that falls between rows, as "sectd" landing on "shading", gives a row with another name.
    if (it == std::end(kWords) || it->name != name) {
        return nullptr;
    }
    // The pointer is into the namespace-scope constexpr table, so it stays valid for the life of
    // the program and is never freed by callers.
    return &*it;
}

} // namespace rtf
