// The RTF group-state machine (RTF 1.9.1; HTML bodies after MS-OXRTFEX).
#include "parser.h"

#include "codepage.h"
#include "controlwords.h"
#include "tokenizer.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace rtf {

namespace {

// Lengths (twips) are clamped to 22 inches either way, the widest page RTF writers allow.
constexpr int kMaxTwips = 31680;
// Font sizes in half-points: RTF writers allow 1 to 1638 points.
constexpr int kMaxHalfPoints = 3276;
// Pictures are shown at most this large (twips), whatever their goal size says.
constexpr int kMaxPictureTwips = 150000;
// \ucN above this is taken as this: no writer needs longer ANSI fallbacks.
constexpr int kMaxUnicodeSkip = 255;
// Tab stops kept per paragraph.
constexpr std::size_t kMaxTabStops = 64;

// std::clamp requires low to be at most high. Every caller passes constant bounds that meet this.
int Clamp(int value, int low, int high)
{
    return std::clamp(value, low, high);
}

enum class Destination {
    Normal, // body text (also list text, field results, object results, shape pictures)
    Skip, // read past: nothing in it is shown
    FontTable,
    ColorTable,
    FieldInstruction,
    Picture,
    HtmlTag,
};

// Where decoded text goes.
enum class Sink { None, Body, Html, FieldInstruction, FontName };

// Character properties live in each group's copy, so leaving a group restores the outer values.
// The default of 24 half-points is 12 points. The colour fields are colour-table indexes, with -1
// meaning none.
struct CharState {
    int font = -1; // -1: the default font (\deff)
    int sizeHalfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    Capitals capitals = Capitals::None;
    VerticalPosition position = VerticalPosition::Normal;
    int foreground = -1;
    int background = -1;
    int highlight = -1;
};

// Shading as RTF gives it: a fill colour, a pattern colour and how much of the pattern covers the
// fill (hundredths of a percent). Colours are colour-table indexes, -1 for none.
struct Shading {
    int fill = -1;
    int pattern = -1;
    int percent = 0;
};

// One entry per open brace. A child group starts as a copy of its parent, so formatting set inside
// braces is undone when they close. The ownsDestination, ownsField and endsNestedRow flags belong
// only to the group that set them. linkField indexes m_fields for the field whose result this
// group shows.
struct GroupState {
    CharState chr;
    ParaFormat para;
    Shading paraShading;
    bool inTable = false;
    int uc = 1;
    Destination destination = Destination::Normal;
    bool ownsDestination = false;
    bool ownsField = false;
    bool htmlSuppressed = false;
    bool endsNestedRow = false; // a nested row's properties: the row ends with this group
    int linkField = -1;
};

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's code page
};

struct FieldContext {
    QString instruction;
    QString target;
};

// pendingNibble holds the first hex digit of a byte still waiting for its second digit, or -1 when
// there is none. The scale values are percentages, so 100 means unscaled.
struct PictureContext {
    std::optional<PictureKind> kind;
    QByteArray data;
    int pendingNibble = -1;
    int width = 0;
    int height = 0;
    int widthGoal = 0;
    int heightGoal = 0;
    int scaleX = 100;
    int scaleY = 100;
};

// Splits a field instruction into words; quoted words keep their spaces.
std::vector<QString> SplitInstruction(const QString& instruction)
{
    // Reads words left to right. For example, HYPERLINK "a b" \l top gives the four words
    // HYPERLINK, a b, \l and top. An unclosed quote runs to the end of the text, and a pair of
    // quotes with nothing between them gives an empty word.
    std::vector<QString> words;
    qsizetype i = 0;
    const qsizetype n = instruction.size();
    while (i < n) {
        while (i < n && instruction[i].isSpace()) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        QString word;
        if (instruction[i] == u'"') {
            ++i;
            while (i < n && instruction[i] != u'"') {
                word.append(instruction[i++]);
            }
            ++i;
        } else {
            while (i < n && !instruction[i].isSpace()) {
                word.append(instruction[i++]);
            }
        }
        words.push_back(word);
    }
    return words;
}

// The target of a HYPERLINK field instruction: its address, with "#anchor" for a \l switch.
QString HyperlinkTarget(const QString& instruction)
{
    // Any instruction whose first word is not HYPERLINK, in any case, yields an empty target, so
    // its result text gets no link. The \l, \o, \t and \m switches consume the word after them,
    // but only the word after \l is kept. Any other switch skips only itself, and the first plain
    // word is the address. So HYPERLINK "page" \l "top" gives page#top, and an instruction with
    // only \l "top" gives #top.
    const std::vector<QString> words = SplitInstruction(instruction);
    if (words.empty() || words[0].compare(u"HYPERLINK", Qt::CaseInsensitive) != 0) {
        return {};
    }
    QString address;
    QString anchor;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const QString& word = words[i];
        if (word.startsWith(u'\\')) {
            const QString name = word.mid(1).toLower();
            if ((name == u"l" || name == u"o" || name == u"t" || name == u"m") && i + 1 < words.size()) {
                if (name == u"l") {
                    anchor = words[i + 1];
                }
                ++i;
            }
            continue;
        }
        if (address.isEmpty()) {
            address = word;
        }
    }
    if (!anchor.isEmpty()) {
        return address + u'#' + anchor;
    }
    return address;
}

// Removes from body text what must not reach a document as text: control characters (breaks come
// as their own events), frame and object markers, and unpaired surrogates.
void SanitizeText(QString& text)
{
    // A tab is the only control character kept. The first scan stops at the first character that
    // needs work, so text with nothing to change returns without being copied.
    auto needsWork = [](char16_t c) {
        return (c < 0x20 && c != u'\t') || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC
            || (c >= 0xD800 && c <= 0xDFFF);
    };
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype first = 0;
    while (first < n && !needsWork(data[first])) {
        ++first;
    }
    if (first == n) {
        return;
    }
    QString clean;
    clean.reserve(n);
    clean.append(text.constData(), first);
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = data[i];
        // A high surrogate directly followed by a low surrogate is kept as a pair. A surrogate on
        // its own becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && data[i + 1] >= 0xDC00 && data[i + 1] <= 0xDFFF) {
            clean.append(QChar(c));
            clean.append(QChar(data[i + 1]));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            clean.append(QChar(0xFFFD));
        } else if (c == 0x2029) {
            clean.append(QChar(QChar::LineSeparator));
        } else if ((c < 0x20 && c != u'\t') || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC) {
            continue;
        } else {
            clean.append(QChar(c));
        }
    }
    text = std::move(clean);
}

// Turns one token stream into calls on an Output. Each Parser carries state for a single Run.
class Parser {
public:
    explicit Parser(Output& output)
        : m_output(output)
    {
    }

    RtfReadStatus Run(std::string_view input);

private:
    // Valid only while at least one group is open. Run passes no token on until the first brace
    // has opened a group.
    GroupState& State() { return m_groups.back(); }

    void StartGroup();
    void EndGroup();
    void EndDestination(GroupState& group);
    void ControlWordToken(const Token& token);
    void ControlSymbolToken(const Token& token);
    void TextToken(std::string_view text);
    void HexByteToken(int byte);
    void BinaryToken(std::string_view bytes);
    void StartDestination(Word word);
    void FlagWord(Word word);
    void ToggleWord(Word word, bool on);
    void ValueWord(Word word, int value);
    void SymbolWord(Word word);

    Sink CurrentSink();
    int CurrentCodePage();
    void PrepareSink(Sink sink);
    QString& SinkText(Sink sink);
    void AddBytes(std::string_view bytes);
    void AddChars(QStringView chars);
    void AddFontTableText(std::string_view text);
    void AddColorTableText(std::string_view text);
    void AddPictureHex(std::string_view text);
    void FlushBytes();
    void FlushText();
    void CommitFontName();
    CharFormat ResolveFormat();
    std::optional<QColor> Color(int index) const;
    std::optional<QColor> ShadingColor(const Shading& shading) const;
    std::optional<QColor> CellBackground() const;
    ParaFormat OutputPara();
    void EnsureTableState();
    void EndTableIfOpen();
    void ParagraphEnd(bool pageBreak);
    void EmitPicture();
    void Finish();
    bool InBody();
    bool InHtmlText();

    Output& m_output;
    // The back entry is the current group. m_overflow counts braces opened past kMaxGroupDepth:
    // those braces push no state, so text inside them uses the deepest state that was kept, and
    // their closing braces only count the number back down.
    std::vector<GroupState> m_groups;
    std::size_t m_overflow = 0;
    bool m_damaged = false;
    bool m_done = false;
    bool m_ignorableNext = false;
    int m_skipCount = 0;

    int m_ansiCodePage = kDefaultCodePage;
    int m_defaultFont = 0;
    bool m_fromHtml = false;
    bool m_fromText = false;
    CodePageDecoder m_decoder;

    std::unordered_map<int, FontEntry> m_fonts;
    int m_fontEntry = -1;
    int m_fontEntryCodePage = 0;
    QString m_fontName;
    // Indexed by \cfN, \cbN, \highlightN and the shading words. An entry without a value is the
    // automatic colour.
    std::vector<std::optional<QColor>> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorSet = false;

    std::vector<FieldContext> m_fields;
    PictureContext m_picture;

    // Pending text: raw bytes of one code page, then decoded text in one format.
    std::string m_pendingBytes;
    // Bytes gather under one sink and one code page. A change of either decodes the gathered bytes
    // into their sink first, so no byte is ever decoded with another run's code page.
    Sink m_pendingSink = Sink::None;
    int m_pendingCodePage = kDefaultCodePage;
    QString m_pendingText;
    CharFormat m_pendingFormat;
    // Set whenever something ResolveFormat reads may have changed. PrepareSink resolves the format
    // again only while this is set.
    bool m_formatDirty = true;
    QString m_html;
    QString m_scratch; // text of a field instruction whose field is gone
    ParaFormat m_lastPara;

    // Table state.
    std::vector<int> m_cellRights;
    std::vector<std::optional<QColor>> m_cellBackgrounds; // one per \cellx
    Shading m_cellShading; // of the cell the next \cellx ends
    bool m_tableOpen = false;
    bool m_rowOpen = false;
    int m_cellsInRow = 0;
};

// Tokens before the first brace are ignored. Once the document's own group closes, m_done ends the
// loop, so anything after it is ignored. Groups left open are closed one by one so that their
// fields and destinations finish, and the result is reported as damaged.
RtfReadStatus Parser::Run(std::string_view input)
{
    Tokenizer tokenizer(input);
    for (Token token = tokenizer.Next(); token.kind != TokenKind::End && !m_done; token = tokenizer.Next()) {
        if (token.damaged) {
            m_damaged = true;
        }
        if (m_groups.empty() && token.kind != TokenKind::GroupStart) {
            continue;
        }
        switch (token.kind) {
        case TokenKind::GroupStart:
            StartGroup();
            break;
        case TokenKind::GroupEnd:
            EndGroup();
            break;
        case TokenKind::ControlWord:
            ControlWordToken(token);
            break;
        case TokenKind::ControlSymbol:
            ControlSymbolToken(token);
            break;
        case TokenKind::HexByte:
            HexByteToken(token.parameter);
            break;
        case TokenKind::Text:
            TextToken(token.text);
            break;
        case TokenKind::Binary:
            BinaryToken(token.text);
            break;
        case TokenKind::End:
            break;
        }
    }
    if (!m_groups.empty()) {
        m_damaged = true; // cut off, or braces never closed
        while (!m_groups.empty()) {
            EndGroup();
        }
    }
    Finish();
    return m_damaged ? RtfReadStatus::Damaged : RtfReadStatus::Ok;
}

void Parser::StartGroup()
{
    m_skipCount = 0;
    m_ignorableNext = false;
    if (m_groups.size() >= kMaxGroupDepth) {
        ++m_overflow;
        m_damaged = true;
        return;
    }
    if (m_groups.empty()) {
        m_groups.emplace_back();
        return;
    }
    // The child group starts as a copy of its parent.
    GroupState next = State();
    next.ownsDestination = false;
    next.ownsField = false;
    next.endsNestedRow = false;
    m_groups.push_back(std::move(next));
}

// A font entry is committed before the destination ends, and the field is popped after its
// destination. The paragraph format of the top-level group is saved for Finish just before that
// group goes.
void Parser::EndGroup()
{
    m_skipCount = 0;
    m_ignorableNext = false;
    // The brace that opened this group pushed no state, so this one pops none.
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    GroupState& group = State();
    if (group.destination == Destination::FontTable) {
        CommitFontName();
    }
    // Only the group that started a destination ends it. Inner groups inherit the destination but
    // do not own it.
    if (group.ownsDestination) {
        EndDestination(group);
    }
    if (group.ownsField && !m_fields.empty()) {
        m_fields.pop_back();
    }
    if (m_groups.size() == 1) {
        m_lastPara = group.para;
    }
    const bool endsNestedRow = group.endsNestedRow;
    m_groups.pop_back();
    // The restored outer state may format text differently, so the next text resolves its format
    // again.
    m_formatDirty = true;
    if (m_groups.empty()) {
        m_done = true; // the document's own group is closed: what follows is not part of it
    } else if (endsNestedRow) {
        // Nested tables are shown inside their outer cell: cells split by tabs, one row a line.
        ParagraphEnd(false);
    }
}

// At the end of a field instruction, the complete instruction is turned into the field's link
// target. At the end of a picture, the picture is emitted. A final colour with no closing
// semicolon is still added to the colour table.
void Parser::EndDestination(GroupState& group)
{
    switch (group.destination) {
    case Destination::FieldInstruction:
        FlushBytes();
        if (!m_fields.empty()) {
            m_fields.back().target = HyperlinkTarget(m_fields.back().instruction.trimmed());
        }
        break;
    case Destination::Picture:
        EmitPicture();
        break;
    case Destination::ColorTable:
        if (m_colorSet) {
            m_colors.push_back(QColor(m_red, m_green, m_blue));
            m_colorSet = false;
        }
        break;
    default:
        break;
    }
}

void Parser::ControlWordToken(const Token& token)
{
    const bool ignorable = m_ignorableNext;
    m_ignorableNext = false;
    if (State().destination == Destination::Skip) {
        return;
    }
    if (m_skipCount > 0) {
        --m_skipCount;
        return;
    }
    // An unknown word without \* is simply ignored, and the group goes on being read.
    const ControlWord* entry = FindControlWord(token.text);
    if (!entry) {
        if (ignorable) {
            StartDestination(Word::Skipped);
        }
        return;
    }
    if (ignorable && entry->kind != WordKind::Destination) {
        StartDestination(Word::Skipped);
        return;
    }
    switch (entry->kind) {
    case WordKind::Flag:
        FlagWord(entry->word);
        break;
    case WordKind::Toggle:
        ToggleWord(entry->word, !token.hasParameter || token.parameter != 0);
        break;
    case WordKind::Value:
        ValueWord(entry->word, token.hasParameter ? token.parameter : 0);
        if (entry->word == Word::Unicode) {
            // Unicode values past U+FFFF: some writers give code points, not UTF-16 units.
            const std::int32_t v = token.parameter;
            if (token.hasParameter && v > 0xFFFF && v <= 0x10FFFF) {
                const char32_t cp = static_cast<char32_t>(v);
                AddChars(QString::fromUcs4(&cp, 1));
            }
        }
        break;
    case WordKind::Destination:
        StartDestination(entry->word);
        break;
    case WordKind::Symbol:
        SymbolWord(entry->word);
        break;
    }
}

// \* only marks the next control word. Escaped backslashes and braces become literal text. \~, \-
// and \_ become a non-breaking space, a soft hyphen and a non-breaking hyphen. A backslash before
// a line break ends a paragraph, just as \par does, and a backslash before a tab acts as \tab.
void Parser::ControlSymbolToken(const Token& token)
{
    if (token.text.empty()) {
        return; // a broken \' escape
    }
    const char symbol = token.text[0];
    if (symbol == '*') {
        m_ignorableNext = true;
        return;
    }
    m_ignorableNext = false;
    if (State().destination == Destination::Skip) {
        return;
    }
    if (m_skipCount > 0) {
        --m_skipCount;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // In the font table, an escaped character belongs to the font name and still goes through
        // the split at semicolons.
        if (State().destination == Destination::FontTable) {
            AddFontTableText(token.text);
        } else {
            AddBytes(token.text);
        }
        break;
    case '~':
        AddChars(u"\u00A0");
        break;
    case '-':
        AddChars(u"\u00AD");
        break;
    case '_':
        AddChars(u"\u2011");
        break;
    case '\r':
    case '\n':
        SymbolWord(Word::Par);
        break;
    case '\t':
        SymbolWord(Word::Tab);
        break;
    default:
        break;
    }
}

void Parser::TextToken(std::string_view text)
{
    m_ignorableNext = false;
    const Destination destination = State().destination;
    if (destination == Destination::Skip) {
        return;
    }
    if (m_skipCount > 0) {
        const std::size_t skipped = std::min<std::size_t>(static_cast<std::size_t>(m_skipCount), text.size());
        m_skipCount -= static_cast<int>(skipped);
        text.remove_prefix(skipped);
        if (text.empty()) {
            return;
        }
    }
    switch (destination) {
    case Destination::FontTable:
        AddFontTableText(text);
        break;
    case Destination::ColorTable:
        AddColorTableText(text);
        break;
    case Destination::Picture:
        AddPictureHex(text);
        break;
    default:
        AddBytes(text);
        break;
    }
}

// A \'hh byte counts as a single fallback character. Inside a picture it is kept as raw data,
// inside the colour table it is ignored, and elsewhere it is decoded later with the current code
// page.
void Parser::HexByteToken(int byte)
{
    m_ignorableNext = false;
    if (State().destination == Destination::Skip) {
        return;
    }
    if (m_skipCount > 0) {
        --m_skipCount;
        return;
    }
    const char c = static_cast<char>(byte);
    if (State().destination == Destination::FontTable) {
        AddFontTableText(std::string_view(&c, 1));
    } else if (State().destination == Destination::Picture) {
        m_picture.data.append(c);
    } else if (State().destination != Destination::ColorTable) {
        AddBytes(std::string_view(&c, 1));
    }
}

// A whole \bin block counts as one fallback character. Only a picture keeps its bytes.
void Parser::BinaryToken(std::string_view bytes)
{
    m_ignorableNext = false;
    if (m_skipCount > 0) {
        --m_skipCount;
        return;
    }
    if (State().destination == Destination::Picture) {
        m_picture.data.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
}

// \field opens a field context owned by the group, and \fldrslt links the group's text to the
// innermost open field. Several destination words are read as ordinary body text. Any other
// destination word gives its group one destination, and an unrecognised one becomes Skip.
// \nesttableprops is skipped, but it marks its group so that the group's closing brace ends a
// nested row.
void Parser::StartDestination(Word word)
{
    GroupState& group = State();
    if (word == Word::Field) {
        // One field per group. A second \field in the same group, or one inside any other
        // destination, is ignored.
        if (group.destination == Destination::Normal && !group.ownsField) {
            m_fields.emplace_back();
            group.ownsField = true;
        }
        return;
    }
    if (word == Word::FieldResult) {
        if (group.destination == Destination::Normal && !m_fields.empty()) {
            group.linkField = static_cast<int>(m_fields.size()) - 1;
            m_formatDirty = true;
        }
        return;
    }
    if (word == Word::ShapePicture || word == Word::Object || word == Word::ObjectResult
        || word == Word::ListText) {
        return; // read as body text
    }
    // Once a group has its own destination, or is inside a Skip, later destination words in it
    // change nothing.
    if (group.ownsDestination || group.destination == Destination::Skip) {
        return;
    }
    Destination destination = Destination::Skip;
    switch (word) {
    case Word::NestTableProps:
        group.endsNestedRow = group.destination == Destination::Normal;
        break;
    case Word::FontTable:
        destination = Destination::FontTable;
        m_fontEntry = -1;
        break;
    case Word::ColorTable:
        destination = Destination::ColorTable;
        m_colors.clear();
        m_colorSet = false;
        break;
    case Word::FieldInstruction:
        // \fldinst with no open field is skipped.
        if (!m_fields.empty()) {
            destination = Destination::FieldInstruction;
        }
        break;
    case Word::Picture:
        // Pictures are read only from body text. A \pict inside any other destination is skipped.
        if (group.destination == Destination::Normal) {
            destination = Destination::Picture;
            m_picture = PictureContext {};
        }
        break;
    case Word::HtmlTag:
        // \htmltag is only read in RTF marked \fromhtml. Everywhere else its contents are skipped.
        if (m_fromHtml) {
            destination = Destination::HtmlTag;
        }
        break;
    default:
        break;
    }
    group.destination = destination;
    group.ownsDestination = true;
}

// \mac, \pc and \pca set the document's code page, and \ansi leaves it as it is. \plain and \pard
// reset the current group's character or paragraph state, and \pard also takes the paragraph out
// of any table. \trowd starts a new row definition. Picture kinds count only inside \pict; any
// other kind leaves the kind empty, and EmitPicture then drops the picture.
void Parser::FlagWord(Word word)
{
    GroupState& group = State();
    CharState& chr = group.chr;
    ParaFormat& para = group.para;
    switch (word) {
    case Word::Ansi:
        break;
    case Word::Mac:
        m_ansiCodePage = 10000;
        break;
    case Word::Pc:
        m_ansiCodePage = 437;
        break;
    case Word::Pca:
        m_ansiCodePage = 850;
        break;
    case Word::Plain:
        chr = CharState {};
        m_formatDirty = true;
        break;
    case Word::Pard:
        para = ParaFormat {};
        group.paraShading = Shading {};
        group.inTable = false;
        m_formatDirty = true;
        break;
    case Word::Ql:
        para.alignment = Alignment::Left;
        break;
    case Word::Qc:
        para.alignment = Alignment::Center;
        break;
    case Word::Qr:
        para.alignment = Alignment::Right;
        break;
    case Word::Qj:
    case Word::Qd:
        para.alignment = Alignment::Justify;
        break;
    case Word::Intbl:
        group.inTable = true;
        break;
    case Word::Super:
        chr.position = VerticalPosition::Super;
        m_formatDirty = true;
        break;
    case Word::Sub:
        chr.position = VerticalPosition::Sub;
        m_formatDirty = true;
        break;
    case Word::NoSuperSub:
        chr.position = VerticalPosition::Normal;
        m_formatDirty = true;
        break;
    case Word::UlNone:
        chr.underline = false;
        m_formatDirty = true;
        break;
    case Word::Trowd:
        m_cellRights.clear();
        m_cellBackgrounds.clear();
        m_cellShading = Shading {};
        break;
    case Word::FromText:
        m_fromText = true;
        m_formatDirty = true;
        break;
    case Word::PngBlip:
        if (group.destination == Destination::Picture) {
            m_picture.kind = PictureKind::Png;
        }
        break;
    case Word::JpegBlip:
        if (group.destination == Destination::Picture) {
            m_picture.kind = PictureKind::Jpeg;
        }
        break;
    default:
        break;
    }
}

// A toggle is on unless its parameter is 0, so \b turns bold on and \b0 turns it off. \caps and
// \scaps share one field: the later word wins, and \caps0 also clears small caps. \fromhtml can
// only switch HTML mode on.
void Parser::ToggleWord(Word word, bool on)
{
    GroupState& group = State();
    CharState& chr = group.chr;
    m_formatDirty = true;
    switch (word) {
    case Word::Bold:
        chr.bold = on;
        break;
    case Word::Italic:
        chr.italic = on;
        break;
    case Word::Underline:
        chr.underline = on;
        break;
    case Word::Strike:
        chr.strike = on;
        break;
    case Word::Hidden:
        chr.hidden = on;
        break;
    case Word::Caps:
        chr.capitals = on ? Capitals::All : Capitals::None;
        break;
    case Word::SmallCaps:
        chr.capitals = on ? Capitals::Small : Capitals::None;
        break;
    case Word::HtmlRtf:
        group.htmlSuppressed = on;
        break;
    case Word::FromHtml:
        if (on) {
            m_fromHtml = true;
        }
        break;
    default:
        break;
    }
}

// A word written without a parameter reaches here with a value of 0. Lengths and sizes are
// clamped, so \fs0 becomes 1 half-point and \li99999 becomes 31680.
void Parser::ValueWord(Word word, int value)
{
    GroupState& group = State();
    CharState& chr = group.chr;
    ParaFormat& para = group.para;
    const bool inFontTable = group.destination == Destination::FontTable;
    const bool inPicture = group.destination == Destination::Picture;
    switch (word) {
    case Word::AnsiCodePage:
        if (value > 0) {
            m_ansiCodePage = value;
        }
        break;
    case Word::CodePage:
        // Committing first decodes the name bytes already gathered with the earlier code page,
        // before the entry's code page changes.
        if (inFontTable && value > 0) {
            CommitFontName();
            m_fontEntryCodePage = value;
        }
        break;
    case Word::CharSet:
        if (inFontTable) {
            CommitFontName();
            // A charset that maps to code page 0 leaves the entry's code page as it was.
            const int codePage = CodePageOfCharSet(value);
            if (codePage != 0) {
                m_fontEntryCodePage = codePage;
            }
        }
        break;
    case Word::DefaultFont:
        m_defaultFont = value;
        m_formatDirty = true;
        break;
    case Word::Font:
        if (inFontTable) {
            CommitFontName();
            // Each new font entry starts with code page 0, which means the document's code page.
            m_fontEntry = value;
            m_fontEntryCodePage = 0;
        } else {
            chr.font = value;
            m_formatDirty = true;
        }
        break;
    case Word::FontSize:
        chr.sizeHalfPoints = Clamp(value, 1, kMaxHalfPoints);
        m_formatDirty = true;
        break;
    case Word::ForeColor:
        chr.foreground = value;
        m_formatDirty = true;
        break;
    case Word::BackColor:
        chr.background = value;
        m_formatDirty = true;
        break;
    case Word::Highlight:
        chr.highlight = value;
        m_formatDirty = true;
        break;
    case Word::ParaBackground:
        group.paraShading.fill = value;
        m_formatDirty = true;
        break;
    case Word::ParaPattern:
        group.paraShading.pattern = value;
        m_formatDirty = true;
        break;
    case Word::ParaShading:
        group.paraShading.percent = Clamp(value, 0, 10000);
        m_formatDirty = true;
        break;
    case Word::CellBackground:
        m_cellShading.fill = value;
        break;
    case Word::CellPattern:
        m_cellShading.pattern = value;
        break;
    case Word::CellShading:
        m_cellShading.percent = Clamp(value, 0, 10000);
        break;
    case Word::LeftIndent:
        para.leftIndent = Clamp(value, -kMaxTwips, kMaxTwips);
        break;
    case Word::RightIndent:
        para.rightIndent = Clamp(value, -kMaxTwips, kMaxTwips);
        break;
    case Word::FirstIndent:
        para.firstIndent = Clamp(value, -kMaxTwips, kMaxTwips);
        break;
    case Word::SpaceBefore:
        para.spaceBefore = Clamp(value, 0, kMaxTwips);
        break;
    case Word::SpaceAfter:
        para.spaceAfter = Clamp(value, 0, kMaxTwips);
        break;
    // \sl0 means single spacing, a positive value means at least that much, and a negative value
    // means exactly its magnitude. For example, \sl-240 gives Exactly 240. A following \slmult1
    // turns AtLeast into Multiple, but \slmult1 before \sl has no effect.
    case Word::LineSpacing:
        if (value == 0) {
            para.lineRule = LineSpacingRule::Single;
            para.lineSpacing = 0;
        } else {
            para.lineRule = value > 0 ? LineSpacingRule::AtLeast : LineSpacingRule::Exactly;
            para.lineSpacing = Clamp(value > 0 ? value : -value, 1, kMaxTwips);
        }
        break;
    case Word::SlMult:
        if (value == 1 && para.lineRule == LineSpacingRule::AtLeast) {
            para.lineRule = LineSpacingRule::Multiple;
        }
        break;
    case Word::TabStop:
        // Tab stops past kMaxTabStops in one paragraph are dropped.
        if (para.tabStops.size() < kMaxTabStops) {
            para.tabStops.push_back(Clamp(value, 0, kMaxTwips));
        }
        break;
    case Word::UnicodeSkip:
        group.uc = Clamp(value, 0, kMaxUnicodeSkip);
        break;
    case Word::Unicode: {
        // RTF 1.9.1: a signed 16-bit value; negative values stand for units above 32767.
        if (value >= -32768 && value <= 0xFFFF) {
            const char16_t unit = static_cast<char16_t>(value < 0 ? value + 65536 : value);
            AddChars(QStringView(&unit, 1));
        }
        m_skipCount = group.uc;
        break;
    }
    // Each \cellx records its right edge together with the colour of the shading gathered since
    // the previous \cellx, then resets that shading. Edges past kMaxTableCells are ignored, but
    // their shading is still reset.
    case Word::CellRight:
        if (m_cellRights.size() < static_cast<std::size_t>(kMaxTableCells)) {
            m_cellRights.push_back(Clamp(value, 0, kMaxTwips));
            m_cellBackgrounds.push_back(ShadingColor(m_cellShading));
        }
        m_cellShading = Shading {};
        break;
    // \itapN with N above zero puts the paragraph in a table, and \itap0 takes it out.
    case Word::TableLevel:
        group.inTable = value > 0;
        break;
    // The components are kept until a semicolon in the colour table turns them into an entry.
    case Word::Red:
        m_red = Clamp(value, 0, 255);
        m_colorSet = true;
        break;
    case Word::Green:
        m_green = Clamp(value, 0, 255);
        m_colorSet = true;
        break;
    case Word::Blue:
        m_blue = Clamp(value, 0, 255);
        m_colorSet = true;
        break;
    // The picture size words are read only inside \pict. Elsewhere they are ignored.
    case Word::PicWidth:
        if (inPicture) {
            m_picture.width = Clamp(value, 0, kMaxPictureTwips);
        }
        break;
    case Word::PicHeight:
        if (inPicture) {
            m_picture.height = Clamp(value, 0, kMaxPictureTwips);
        }
        break;
    case Word::PicWidthGoal:
        if (inPicture) {
            m_picture.widthGoal = Clamp(value, 0, kMaxPictureTwips);
        }
        break;
    case Word::PicHeightGoal:
        if (inPicture) {
            m_picture.heightGoal = Clamp(value, 0, kMaxPictureTwips);
        }
        break;
    case Word::PicScaleX:
        if (inPicture) {
            m_picture.scaleX = Clamp(value, 1, 1000);
        }
        break;
    case Word::PicScaleY:
        if (inPicture) {
            m_picture.scaleY = Clamp(value, 1, 1000);
        }
        break;
    default:
        break;
    }
}

// \par and \sect end a paragraph, \page ends one with a page break, and \nestrow ends the line
// that holds a nested row. \line is a line break in body text and CR LF in HTML text. \tab and
// \nestcell both become a tab character.
void Parser::SymbolWord(Word word)
{
    switch (word) {
    case Word::Par:
    case Word::Sect:
        ParagraphEnd(false);
        return;
    case Word::Page:
        ParagraphEnd(true);
        return;
    case Word::NestRow:
        ParagraphEnd(false);
        return;
    case Word::Line:
        if (InHtmlText()) {
            AddChars(u"\r\n");
        } else if (InBody()) {
            EnsureTableState();
            FlushText();
            m_output.LineBreak();
        }
        return;
    case Word::Tab:
    case Word::NestCell:
        AddChars(u"\t");
        return;
    case Word::Cell:
        if (!InBody()) {
            if (InHtmlText()) {
                AddChars(u"\t");
            }
            return;
        }
        State().inTable = true; // a cell mark makes its paragraph part of a table
        // Once a row has kMaxTableCells cells, any further \cell becomes a tab inside the last
        // cell.
        if (m_rowOpen && m_cellsInRow >= kMaxTableCells) {
            AddChars(u"\t");
            return;
        }
        EnsureTableState();
        FlushText();
        m_output.EndTableCell(OutputPara());
        ++m_cellsInRow;
        // The next cell may have a different background, and ResolveFormat reads it through
        // CellBackground.
        m_formatDirty = true;
        return;
    case Word::Row:
        if (!InBody()) {
            if (InHtmlText()) {
                AddChars(u"\r\n");
            }
            return;
        }
        State().inTable = true;
        EnsureTableState();
        FlushText();
        m_output.EndTableRow();
        // The table stays open. The next paragraph in the table opens a new row through
        // EnsureTableState, and the first paragraph outside it closes the table.
        m_rowOpen = false;
        return;
    case Word::EmDash:
        AddChars(u"\u2014");
        return;
    case Word::EnDash:
        AddChars(u"\u2013");
        return;
    case Word::EmSpace:
        AddChars(u"\u2003");
        return;
    case Word::EnSpace:
        AddChars(u"\u2002");
        return;
    case Word::QmSpace:
        AddChars(u"\u2005");
        return;
    case Word::Bullet:
        AddChars(u"\u2022");
        return;
    case Word::LeftQuote:
        AddChars(u"\u2018");
        return;
    case Word::RightQuote:
        AddChars(u"\u2019");
        return;
    case Word::LeftDoubleQuote:
        AddChars(u"\u201C");
        return;
    case Word::RightDoubleQuote:
        AddChars(u"\u201D");
        return;
    case Word::ZeroWidthJoiner:
        AddChars(u"\u200D");
        return;
    case Word::ZeroWidthNonJoiner:
        AddChars(u"\u200C");
        return;
    case Word::LeftToRightMark:
        AddChars(u"\u200E");
        return;
    case Word::RightToLeftMark:
        AddChars(u"\u200F");
        return;
    default:
        return;
    }
}

// RTF marked \fromhtml never writes body output, because its text goes to the HTML sink instead.
bool Parser::InBody()
{
    return !m_fromHtml && State().destination == Destination::Normal;
}

bool Parser::InHtmlText()
{
    const GroupState& group = State();
    if (!m_fromHtml) {
        return false;
    }
    return group.destination == Destination::HtmlTag
        || (group.destination == Destination::Normal && !group.htmlSuppressed);
}

// Hidden text is dropped from the body. In HTML mode, text suppressed by \htmlrtf is dropped,
// while \htmltag contents always go to the HTML. Pictures, the colour table and Skip groups
// collect no text here.
Sink Parser::CurrentSink()
{
    const GroupState& group = State();
    switch (group.destination) {
    case Destination::Normal:
        if (m_fromHtml) {
            return group.htmlSuppressed ? Sink::None : Sink::Html;
        }
        return group.chr.hidden ? Sink::None : Sink::Body;
    case Destination::HtmlTag:
        return Sink::Html;
    case Destination::FieldInstruction:
        return Sink::FieldInstruction;
    case Destination::FontTable:
        return Sink::FontName;
    default:
        return Sink::None;
    }
}

// Inside the font table, the code page is the entry's own, or the document's when the entry has
// none. Elsewhere it is the code page of the current font, or of the \deff font when no font is
// set, and 0 again falls back to the document's. For example, after \f2 declared with \cpg936,
// text in \f2 decodes with 936.
int Parser::CurrentCodePage()
{
    if (State().destination == Destination::FontTable) {
        return m_fontEntryCodePage != 0 ? m_fontEntryCodePage : m_ansiCodePage;
    }
    const int font = State().chr.font >= 0 ? State().chr.font : m_defaultFont;
    const auto it = m_fonts.find(font);
    if (it != m_fonts.end() && it->second.codePage != 0) {
        return it->second.codePage;
    }
    return m_ansiCodePage;
}

// Field instruction text that arrives when no field is open goes to m_scratch, where it is never
// read. Body text and text with no sink both map to m_pendingText.
QString& Parser::SinkText(Sink sink)
{
    switch (sink) {
    case Sink::Html:
        return m_html;
    case Sink::FieldInstruction:
        if (!m_fields.empty()) {
            return m_fields.back().instruction;
        }
        return m_scratch;
    case Sink::FontName:
        return m_fontName;
    default:
        break;
    }
    return m_pendingText;
}

// The table state is settled first, so that starting a row flushes earlier text before the new
// text is added. Bytes are flushed when the sink or code page changes. The format is resolved only
// when it may have changed, and text is flushed only if the format really differs, so neighbouring
// runs in one format join into a single Text call.
void Parser::PrepareSink(Sink sink)
{
    if (sink == Sink::Body) {
        EnsureTableState();
    }
    const int codePage = CurrentCodePage();
    if (sink != m_pendingSink || codePage != m_pendingCodePage) {
        FlushBytes();
        m_pendingSink = sink;
        m_pendingCodePage = codePage;
    }
    if (sink == Sink::Body && m_formatDirty) {
        m_formatDirty = false;
        CharFormat format = ResolveFormat();
        if (!(format == m_pendingFormat)) {
            FlushText();
            m_pendingFormat = std::move(format);
        }
    }
}

// Bytes are stored still encoded and are decoded only at FlushBytes, so a multibyte character
// split across several tokens, such as two \'hh escapes, decodes as one character.
void Parser::AddBytes(std::string_view bytes)
{
    const Sink sink = CurrentSink();
    if (sink == Sink::None) {
        return;
    }
    PrepareSink(sink);
    m_pendingBytes.append(bytes);
}

// Bytes already gathered are decoded before these characters are appended, so the text keeps its
// order.
void Parser::AddChars(QStringView chars)
{
    const Sink sink = CurrentSink();
    if (sink == Sink::None) {
        return;
    }
    PrepareSink(sink);
    FlushBytes();
    SinkText(sink).append(chars);
}

// Each semicolon ends a font entry. For example, "Arial;Times" commits "Arial" and leaves "Times"
// pending. Without a semicolon, substr takes the whole rest of the text.
void Parser::AddFontTableText(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        AddBytes(text.substr(0, semicolon));
        if (semicolon == std::string_view::npos) {
            return;
        }
        CommitFontName();
        text.remove_prefix(semicolon + 1);
    }
}

// Only semicolons matter here. Each one adds an entry and resets the components to 0, so an entry
// with no colour words, often the first, becomes the automatic colour.
void Parser::AddColorTableText(std::string_view text)
{
    for (const char c : text) {
        if (c == ';') {
            if (m_colorSet) {
                m_colors.push_back(QColor(m_red, m_green, m_blue));
            } else {
                m_colors.push_back(std::nullopt); // the automatic colour
            }
            m_red = m_green = m_blue = 0;
            m_colorSet = false;
        }
    }
}

// Characters that are not hex digits, such as line breaks, are skipped. A final odd digit is never
// appended.
void Parser::AddPictureHex(std::string_view text)
{
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            continue;
        }
        if (m_picture.pendingNibble < 0) {
            m_picture.pendingNibble = digit;
        } else {
            m_picture.data.append(static_cast<char>(m_picture.pendingNibble * 16 + digit));
            m_picture.pendingNibble = -1;
        }
    }
}

// Decodes into the text of the sink the bytes were gathered for. Bytes gathered with no sink are
// discarded.
void Parser::FlushBytes()
{
    if (m_pendingBytes.empty()) {
        return;
    }
    if (m_pendingSink != Sink::None) {
        m_decoder.Decode(m_pendingCodePage, m_pendingBytes, SinkText(m_pendingSink));
    }
    m_pendingBytes.clear();
}

// Body bytes are decoded first. The text is then sanitised and sent as one Text call in the
// pending format. Text that sanitises to nothing sends no call at all.
void Parser::FlushText()
{
    if (m_pendingSink == Sink::Body) {
        FlushBytes();
    }
    if (m_pendingText.isEmpty()) {
        return;
    }
    SanitizeText(m_pendingText);
    if (!m_pendingText.isEmpty()) {
        m_output.Text(m_pendingText, m_pendingFormat);
    }
    m_pendingText.clear();
}

// A name that is empty or only spaces keeps the entry's earlier name, but the code page is always
// replaced. With no current entry (-1), the name is discarded.
void Parser::CommitFontName()
{
    if (m_pendingSink == Sink::FontName) {
        FlushBytes();
    }
    if (m_fontEntry >= 0) {
        FontEntry& entry = m_fonts[m_fontEntry];
        if (!m_fontName.trimmed().isEmpty()) {
            entry.name = m_fontName.trimmed();
        }
        entry.codePage = m_fontEntryCodePage;
    }
    m_fontName.clear();
}

// With \fromtext, every run gets the default format. Highlight wins over background colour.
// Paragraph shading wins over cell background for the backdrop. The link target comes from the
// field whose result holds this group.
CharFormat Parser::ResolveFormat()
{
    CharFormat format;
    if (m_fromText) {
        return format;
    }
    const GroupState& group = State();
    const CharState& chr = group.chr;
    const auto font = m_fonts.find(chr.font >= 0 ? chr.font : m_defaultFont);
    if (font != m_fonts.end()) {
        format.fontFamily = font->second.name;
    }
    format.fontSizeHalfPoints = chr.sizeHalfPoints;
    format.bold = chr.bold;
    format.italic = chr.italic;
    format.underline = chr.underline;
    format.strike = chr.strike;
    format.capitals = chr.capitals;
    format.position = chr.position;
    format.foreground = Color(chr.foreground);
    format.background = Color(chr.highlight);
    if (!format.background) {
        format.background = Color(chr.background);
    }
    format.backdrop = ShadingColor(group.paraShading);
    if (!format.backdrop) {
        format.backdrop = CellBackground();
    }
    if (group.linkField >= 0 && static_cast<std::size_t>(group.linkField) < m_fields.size()) {
        format.linkTarget = m_fields[static_cast<std::size_t>(group.linkField)].target;
    }
    return format;
}

// A negative index, one past the end of the table, or the automatic colour all give none.
std::optional<QColor> Parser::Color(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_colors.size()) {
        return std::nullopt;
    }
    return m_colors[static_cast<std::size_t>(index)];
}

// The colour a shading shows as: the pattern colour laid over the fill colour (white without one)
// by its percentage; none when neither is set.
std::optional<QColor> Parser::ShadingColor(const Shading& shading) const
{
    const std::optional<QColor> fill = Color(shading.fill);
    if (shading.percent == 0) {
        return fill;
    }
    const QColor under = fill.value_or(QColor(Qt::white));
    const QColor over = Color(shading.pattern).value_or(QColor(Qt::black));
    // For example, a white fill under a black pattern at 2500 mixes 255 * 7500 / 10000 = 191 for
    // each channel.
    const auto mix
        = [&](int a, int b) { return (a * (10000 - shading.percent) + b * shading.percent) / 10000; };
    return QColor(
        mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

// The cell being filled is the one at index m_cellsInRow, the count of cells already ended in the
// row. Outside a row, or past the cells the row defined, there is no cell background.
std::optional<QColor> Parser::CellBackground() const
{
    if (!m_rowOpen || m_cellsInRow < 0
        || static_cast<std::size_t>(m_cellsInRow) >= m_cellBackgrounds.size()) {
        return std::nullopt;
    }
    return m_cellBackgrounds[static_cast<std::size_t>(m_cellsInRow)];
}

// With \fromtext, every paragraph gets the default format.
ParaFormat Parser::OutputPara()
{
    if (m_fromText) {
        return ParaFormat {};
    }
    ParaFormat para = State().para;
    para.background = ShadingColor(State().paraShading);
    para.cellBackground = CellBackground();
    return para;
}

// A paragraph in a table with no open row starts a row using the current \cellx edges. Gathered
// text is flushed before that, so it lands ahead of the row. A paragraph outside any table closes
// an open table.
void Parser::EnsureTableState()
{
    if (State().inTable) {
        if (!m_rowOpen) {
            FlushText();
            m_tableOpen = true;
            m_rowOpen = true;
            m_cellsInRow = 0;
            m_formatDirty = true;
            m_output.StartTableRow(m_cellRights);
        }
    } else {
        EndTableIfOpen();
    }
}

// An open row is closed before its table.
void Parser::EndTableIfOpen()
{
    if (!m_tableOpen) {
        return;
    }
    FlushText();
    if (m_rowOpen) {
        m_output.EndTableRow();
        m_rowOpen = false;
    }
    m_output.EndTable();
    m_tableOpen = false;
}

// In HTML text, a paragraph end becomes CR LF. Outside body text it does nothing. The table state
// is settled before flushing, so the paragraph ends inside or outside a table to match its own
// \intbl state.
void Parser::ParagraphEnd(bool pageBreak)
{
    if (InHtmlText()) {
        AddChars(u"\r\n");
        return;
    }
    if (!InBody()) {
        return;
    }
    EnsureTableState();
    FlushText();
    if (pageBreak) {
        m_output.PageBreak(OutputPara());
    } else {
        m_output.EndParagraph(OutputPara());
    }
}

// Pictures with no PNG or JPEG kind, with no data, or in HTML mode are dropped. For example,
// \picw100 with no goal size gives 1500 twips, and \picscalex50 then gives 750. The arithmetic
// uses long long because 150000 * 15 * 1000 is larger than an int can hold.
void Parser::EmitPicture()
{
    PictureContext picture = std::move(m_picture);
    m_picture = PictureContext {};
    if (!picture.kind || picture.data.isEmpty() || m_fromHtml) {
        return;
    }
    // Goal sizes are twips; without them, \picw and \pich give the bitmap's pixels (15 twips each).
    const int width = picture.widthGoal > 0 ? picture.widthGoal : picture.width * 15;
    const int height = picture.heightGoal > 0 ? picture.heightGoal : picture.height * 15;
    const int scaledWidth = static_cast<int>(
        std::min<long long>(static_cast<long long>(width) * picture.scaleX / 100, kMaxPictureTwips));
    const int scaledHeight = static_cast<int>(
        std::min<long long>(static_cast<long long>(height) * picture.scaleY / 100, kMaxPictureTwips));
    EnsureTableState();
    FlushText();
    m_output.Picture(*picture.kind, picture.data, scaledWidth, scaledHeight);
}

// In HTML mode, all of the HTML is passed on in one call and nothing else is sent. Otherwise, the
// remaining text is flushed, any open row and table are closed, and the top-level paragraph format
// saved by EndGroup goes with Finish.
void Parser::Finish()
{
    if (m_fromHtml) {
        FlushBytes();
        m_output.Html(m_html);
        return;
    }
    FlushText();
    const ParaFormat last = m_fromText ? ParaFormat {} : m_lastPara;
    if (m_tableOpen) {
        if (m_rowOpen) {
            m_output.EndTableRow();
            m_rowOpen = false;
        }
        m_output.EndTable();
        m_tableOpen = false;
    }
    m_output.Finish(last);
}

} // namespace

// Leading spaces, tabs and line breaks are allowed. The "{\rtf" prefix must match exactly, in case
// too, and nothing after it is checked.
bool LooksLikeRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (
        i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) {
        ++i;
    }
    return bytes.sliced(i).startsWith("{\\rtf");
}

// Input that does not look like RTF returns NotRtf without making any call on the output.
RtfReadStatus Read(QByteArrayView rtf, Output& output)
{
    if (!LooksLikeRtf(rtf)) {
        return RtfReadStatus::NotRtf;
    }
    Parser parser(output);
    return parser.Run(std::string_view(rtf.data(), static_cast<std::size_t>(rtf.size())));
}

} // namespace rtf
