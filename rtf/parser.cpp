// The RTF group-state machine (RTF 1.9.1; HTML bodies after MS-OXRTFEX): groups, destinations and
// tables. Font and colour tables, pictures, field instructions and text decoding are read by the
// sub-readers it hands their parts to.
#include "parser.h"

#include "codepage.h"
#include "colortable.h"
#include "controlwords.h"
#include "fieldinstruction.h"
#include "fonttable.h"
#include "groupstate.h"
#include "picturereader.h"
#include "symbolfonts.h"
#include "textsink.h"
#include "tokenizer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace rtf {

namespace {

// Tab stops kept per paragraph.
constexpr std::size_t kMaxTabStops = 64;

// Where a group's text and values go. Each group has one, inherited by its child groups; Skip
// makes Skips pass every token but group marks.
enum class Destination {
    Normal, // body text (also list text, field results, object results, shape pictures)
    Skip, // read past: nothing in it is shown
    FontTable,
    ColorTable,
    FieldInstruction,
    Picture,
    HtmlTag,
};

// One entry of the group stack. StartGroup copies the parent's state into it, so formats,
// destination and field link carry into child groups and vanish when the group closes.
struct GroupState {
    CharState chr;
    ParaFormat para;
    Shading paraShading;
    bool inTable = false;
    int uc = 1;
    Destination destination = Destination::Normal;
    // Set only on the group whose control word started the destination, so only that group's end
    // calls EndDestination.
    bool ownsDestination = false;
    // Set on the group that pushed a Field; its end pops that Field.
    bool ownsField = false;
    bool htmlSuppressed = false;
    bool endsNestedRow = false; // a nested row's properties: the row ends with this group
    // Index into m_fields of the field whose result this group shows (from \fldrslt); -1 for none.
    int linkField = -1;
};

class Parser {
public:
    // TextSink asks through this callback for the string that text of a given sink is appended to.
    explicit Parser(Output& output)
        : m_output(output)
        , m_text(output, [this](Sink sink) -> QString& { return SinkText(sink); })
    {
    }

    RtfReadStatus Run(std::string_view input);

private:
    // Callers reach it only while the stack holds a group: Run passes over every token before the
    // first group start and stops once the last group closes.
    GroupState& State() { return m_groups.back(); }

    bool Skips(const Token& token, bool& ignorable);
    void StartGroup();
    void EndGroup();
    void EndDestination(GroupState& group);
    void ControlWordToken(const Token& token, bool ignorable);
    void ControlSymbolToken(char symbol);
    void TextToken(std::string_view text);
    void HexByteToken(char byte);
    void BinaryToken(std::string_view bytes);
    void StartDestination(Word word);
    void FlagWord(const ControlWord& entry);
    void ToggleWord(Word word, bool on);
    void ValueWord(const ControlWord& entry, int value);
    void SymbolWord(const ControlWord& entry);
    void StructureSymbol(Word word);

    Sink CurrentSink();
    int CurrentCodePage();
    void PrepareSink(Sink sink);
    QString& SinkText(Sink sink);
    void AddBytes(std::string_view bytes);
    void AddChars(QStringView chars);
    void AddFontTableText(std::string_view text);
    void CommitFontName();
    void FlushText() { m_text.FlushBody(); }
    CharFormat ResolveFormat();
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
    std::vector<GroupState> m_groups;
    // Group starts refused past kMaxGroupDepth. EndGroup takes their group ends first, so the
    // closing braces still match the groups that were kept.
    std::size_t m_overflow = 0;
    bool m_damaged = false;
    bool m_done = false;
    // A \* was just read; the next token takes it as its ignorable mark.
    bool m_ignorableNext = false;
    int m_skipCount = 0;

    int m_ansiCodePage = kDefaultCodePage;
    int m_defaultFont = 0;
    bool m_fromHtml = false;
    bool m_fromText = false;
    // The next number given to Output::AttachmentPlace.
    int m_attachmentPlaces = 0;

    // The sub-readers.
    FontTable m_fonts;
    ColorTable m_colors;
    std::vector<Field> m_fields;
    PictureReader m_picture;
    TextSink m_text;
    // The body format must be resolved again before the next body text: any change to character
    // state, shading, tables or groups sets it.
    bool m_formatDirty = true;
    QString m_html;
    // Also where text of a sink that has no string of its own goes.
    QString m_scratch; // text of a field instruction whose field is gone
    // The paragraph format of the outermost group as it closed, handed to Output::Finish.
    ParaFormat m_lastPara;

    // Table state.
    std::vector<int> m_cellRights;
    // Pushed together with m_cellRights under the same limit, so index k is the background of the
    // cell that the k-th \cellx ends.
    std::vector<std::optional<QColor>> m_cellBackgrounds; // one per \cellx
    Shading m_cellShading; // of the cell the next \cellx ends
    bool m_tableOpen = false;
    bool m_rowOpen = false;
    // Cells ended in the open row, which is also the index of the cell now being read.
    int m_cellsInRow = 0;
};

RtfReadStatus Parser::Run(std::string_view input)
{
    Tokenizer tokenizer(input);
    // Asked now and then rather than at every token: a cancelled load stops within a few thousand.
    constexpr unsigned kTokensBetweenStopChecks = 4096;
    unsigned untilStopCheck = kTokensBetweenStopChecks;
    // Stops at the end of the input or when the document's outer group closes (m_done), whichever
    // comes first.
    for (Token token = tokenizer.Next(); token.kind != TokenKind::End && !m_done; token = tokenizer.Next()) {
        // A stopped load counts as damaged, and the groups still open are closed below as for a
        // cut-off file.
        if (--untilStopCheck == 0) {
            untilStopCheck = kTokensBetweenStopChecks;
            if (m_output.StopRequested()) {
                m_damaged = true;
                break;
            }
        }
        if (token.damaged) {
            m_damaged = true;
        }
        // Anything before the first "{" is not part of the document.
        if (m_groups.empty() && token.kind != TokenKind::GroupStart) {
            continue;
        }
        bool ignorable = false;
        if (Skips(token, ignorable)) {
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
            ControlWordToken(token, ignorable);
            break;
        case TokenKind::ControlSymbol:
            // Skips has already passed over control symbols with empty text, so text[0] exists
            // here.
            ControlSymbolToken(token.text[0]);
            break;
        case TokenKind::HexByte:
            HexByteToken(static_cast<char>(token.parameter));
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
    // Closing the open groups runs their ends: pending pictures are emitted, fields popped and the
    // last paragraph format kept before Finish.
    if (!m_groups.empty()) {
        m_damaged = true; // cut off, or braces never closed
        while (!m_groups.empty()) {
            EndGroup();
        }
    }
    Finish();
    return m_damaged ? RtfReadStatus::Damaged : RtfReadStatus::Ok;
}

// The one place where tokens are passed over: inside a skipped destination, and the characters
// that stand in for a \u character (\uc). Also keeps the \* mark for the control word after it:
// ignorable is set when the token is one.
bool Parser::Skips(const Token& token, bool& ignorable)
{
    // Group marks and binary data are handled before the \* mark is taken, so neither of them
    // takes it.
    switch (token.kind) {
    case TokenKind::GroupStart:
    case TokenKind::GroupEnd:
        // A group ends the fallback characters of a \u and any \* mark.
        m_skipCount = 0;
        m_ignorableNext = false;
        return false;
    case TokenKind::ControlSymbol:
        if (token.text.empty()) {
            return true; // a broken \' escape
        }
        if (token.text[0] == '*') {
            m_ignorableNext = true;
            return true;
        }
        break;
    // Binary data reaching BinaryToken is used only in a picture, so in a skipped destination it
    // is dropped there.
    case TokenKind::Binary:
        // Binary data is one fallback character; in a skipped destination nothing takes it.
        m_ignorableNext = false;
        if (m_skipCount > 0) {
            --m_skipCount;
            return true;
        }
        return false;
    default:
        break;
    }
    // The \* mark lasts for exactly one token: whatever comes next clears it.
    ignorable = std::exchange(m_ignorableNext, false);
    if (State().destination == Destination::Skip) {
        return true;
    }
    if (m_skipCount <= 0) {
        return false;
    }
    if (token.kind == TokenKind::Text) {
        // The rest of a text run after its fallback characters is read: TextToken takes what is
        // left of the count off its front.
        return false;
    }
    --m_skipCount;
    return true;
}

void Parser::StartGroup()
{
    // The refused group is counted in m_overflow and its state is not pushed; everything in it is
    // read in the enclosing group.
    if (m_groups.size() >= kMaxGroupDepth) {
        ++m_overflow;
        m_damaged = true;
        return;
    }
    // The document's own group starts from the default state.
    if (m_groups.empty()) {
        m_groups.emplace_back();
        return;
    }
    // A child starts with a copy of its parent's state. It owns neither destination nor field and
    // does not end a nested row, even when its parent does.
    GroupState next = State();
    next.ownsDestination = false;
    next.ownsField = false;
    next.endsNestedRow = false;
    m_groups.push_back(std::move(next));
}

void Parser::EndGroup()
{
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    GroupState& group = State();
    // A font name not ended by a semicolon is still given to its entry when the group closes.
    if (group.destination == Destination::FontTable) {
        CommitFontName();
    }
    if (group.ownsDestination) {
        EndDestination(group);
    }
    // Fields nest like their groups, so the last one pushed belongs to this group.
    if (group.ownsField && !m_fields.empty()) {
        m_fields.pop_back();
    }
    // The outermost group is closing: its paragraph format is the last paragraph's.
    if (m_groups.size() == 1) {
        m_lastPara = group.para;
    }
    const bool endsNestedRow = group.endsNestedRow;
    m_groups.pop_back();
    // The parent's state now applies, so the next body text must resolve its format again.
    m_formatDirty = true;
    if (m_groups.empty()) {
        m_done = true; // the document's own group is closed: what follows is not part of it
    } else if (endsNestedRow) {
        // Nested tables are shown inside their outer cell: cells split by tabs, one row a line.
        ParagraphEnd(false);
    }
}

void Parser::EndDestination(GroupState& group)
{
    switch (group.destination) {
    case Destination::FieldInstruction:
        // Bytes still waiting to be decoded are written into the instruction before it is read.
        m_text.FlushBytes();
        if (!m_fields.empty()) {
            // The target is set as the instruction ends. Text of a later \fldrslt group gets it
            // through linkField in ResolveFormat.
            m_fields.back().target = HyperlinkTarget(m_fields.back().instruction.trimmed());
        }
        break;
    case Destination::Picture:
        EmitPicture();
        break;
    case Destination::ColorTable:
        m_colors.End();
        break;
    default:
        break;
    }
}

void Parser::ControlWordToken(const Token& token, bool ignorable)
{
    const ControlWord* entry = FindControlWord(token.text);
    // An unknown word is dropped. After \*, the whole group it stands in is skipped.
    if (!entry) {
        if (ignorable) {
            StartDestination(Word::Skipped);
        }
        return;
    }
    // After \*, even a known word that is not a destination makes its group skipped.
    if (ignorable && entry->kind != WordKind::Destination) {
        StartDestination(Word::Skipped);
        return;
    }
    switch (entry->kind) {
    case WordKind::Flag:
        FlagWord(*entry);
        break;
    case WordKind::Toggle:
        // A toggle is on without a parameter or with any non-zero one: \b turns bold on, \b0 off.
        ToggleWord(entry->word, !token.hasParameter || token.parameter != 0);
        break;
    case WordKind::Value:
        // A missing parameter reads as 0 before clamping, so it becomes the row's low bound when
        // that is above 0.
        ValueWord(*entry, std::clamp(token.hasParameter ? token.parameter : 0, entry->low, entry->high));
        break;
    case WordKind::Destination:
        StartDestination(entry->word);
        break;
    case WordKind::Symbol:
        SymbolWord(*entry);
        break;
    }
}

void Parser::ControlSymbolToken(char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // An escaped "\", "{" or "}" is literal text. In the font table it goes through the
        // semicolon split like other name text.
        if (State().destination == Destination::FontTable) {
            AddFontTableText(std::string_view(&symbol, 1));
        } else {
            AddBytes(std::string_view(&symbol, 1));
        }
        break;
    case '~':
        // Non-breaking space, soft hyphen and non-breaking hyphen.
        AddChars(u"\u00A0");
        break;
    case '-':
        AddChars(u"\u00AD");
        break;
    case '_':
        AddChars(u"\u2011");
        break;
    // A backslash before a line end is a paragraph mark.
    case '\r':
    case '\n':
        StructureSymbol(Word::Par);
        break;
    case '\t':
        AddChars(u"\t");
        break;
    // Any other control symbol is dropped.
    default:
        break;
    }
}

void Parser::TextToken(std::string_view text)
{
    if (m_skipCount > 0) {
        const std::size_t skipped = std::min<std::size_t>(static_cast<std::size_t>(m_skipCount), text.size());
        m_skipCount -= static_cast<int>(skipped);
        text.remove_prefix(skipped);
        if (text.empty()) {
            return;
        }
    }
    switch (State().destination) {
    case Destination::FontTable:
        AddFontTableText(text);
        break;
    case Destination::ColorTable:
        m_colors.AddText(text);
        break;
    case Destination::Picture:
        // Picture data as hex text, which the picture reader decodes.
        m_picture.AddHex(text);
        break;
    default:
        AddBytes(text);
        break;
    }
}

void Parser::HexByteToken(char byte)
{
    switch (State().destination) {
    case Destination::FontTable:
        AddFontTableText(std::string_view(&byte, 1));
        break;
    case Destination::Picture:
        m_picture.AddBytes(std::string_view(&byte, 1));
        break;
    // Hex bytes in the colour table are dropped.
    case Destination::ColorTable:
        break;
    default:
        AddBytes(std::string_view(&byte, 1));
        break;
    }
}

void Parser::BinaryToken(std::string_view bytes)
{
    // Outside a picture, binary data is dropped.
    if (State().destination == Destination::Picture) {
        m_picture.AddBytes(bytes);
    }
}

void Parser::StartDestination(Word word)
{
    GroupState& group = State();
    // A field is pushed only in body text, and at most once per group; EndGroup pops it.
    if (word == Word::Field) {
        if (group.destination == Destination::Normal && !group.ownsField) {
            m_fields.emplace_back();
            group.ownsField = true;
        }
        return;
    }
    if (word == Word::FieldResult) {
        if (group.destination == Destination::Normal && !m_fields.empty()) {
            // Text in this group, and in its child groups, gets the target of the innermost open
            // field.
            group.linkField = static_cast<int>(m_fields.size()) - 1;
            m_formatDirty = true;
        }
        return;
    }
    if (word == Word::AttachmentPlace) {
        // Each place is numbered in the order met; in an HTML-encapsulated document none is given.
        if (InBody()) {
            EnsureTableState();
            FlushText();
            m_output.AttachmentPlace(m_attachmentPlaces++);
        }
        return; // what its group holds is read as body text
    }
    if (word == Word::ShapePicture || word == Word::Object || word == Word::ObjectResult
        || word == Word::ListText) {
        return; // read as body text
    }
    // A group keeps the first destination it started, and a skipped group stays skipped.
    if (group.ownsDestination || group.destination == Destination::Skip) {
        return;
    }
    // Any destination word not handled below makes its group skipped.
    Destination destination = Destination::Skip;
    switch (word) {
    case Word::NestTableProps:
        // The properties group is skipped, but when it stands in body text its end closes the
        // nested row as a paragraph.
        group.endsNestedRow = group.destination == Destination::Normal;
        break;
    case Word::FontTable:
        destination = Destination::FontTable;
        m_fonts.Begin();
        break;
    case Word::ColorTable:
        destination = Destination::ColorTable;
        m_colors.Begin();
        break;
    case Word::FieldInstruction:
        // An instruction with no open field is skipped.
        if (!m_fields.empty()) {
            destination = Destination::FieldInstruction;
        }
        break;
    case Word::Picture:
        // A picture is read only from body text: one in any other destination is skipped.
        if (group.destination == Destination::Normal) {
            destination = Destination::Picture;
            m_picture.Begin();
        }
        break;
    case Word::HtmlTag:
        // \*\htmltag is text only in a \fromhtml document.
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

void Parser::FlagWord(const ControlWord& entry)
{
    GroupState& group = State();
    switch (entry.word) {
    case Word::DocumentCodePage:
        // The code page is the one the table row gives this word.
        m_ansiCodePage = entry.value;
        break;
    case Word::Plain:
        // Character state back to its defaults, font -1 standing for \deff.
        group.chr = CharState {};
        m_formatDirty = true;
        break;
    case Word::Pard:
        // \pard also drops the paragraph's shading and takes it out of any table.
        group.para = ParaFormat {};
        group.paraShading = Shading {};
        group.inTable = false;
        m_formatDirty = true;
        break;
    case Word::Align:
        group.para.alignment = static_cast<Alignment>(entry.value);
        break;
    case Word::Intbl:
        group.inTable = true;
        break;
    case Word::Position:
        group.chr.position = static_cast<VerticalPosition>(entry.value);
        m_formatDirty = true;
        break;
    case Word::UlNone:
        group.chr.underline = false;
        m_formatDirty = true;
        break;
    case Word::Trowd:
        // \trowd starts a new row definition: cell edges, cell backgrounds and pending cell
        // shading are cleared.
        m_cellRights.clear();
        m_cellBackgrounds.clear();
        m_cellShading = Shading {};
        break;
    case Word::FromText:
        // From here on, ResolveFormat and OutputPara give default formats, and Finish gives a
        // default last paragraph.
        m_fromText = true;
        m_formatDirty = true;
        break;
    case Word::PictureType:
        if (group.destination == Destination::Picture) {
            m_picture.SetKind(static_cast<PictureKind>(entry.value));
        }
        break;
    default:
        break;
    }
}

void Parser::ToggleWord(Word word, bool on)
{
    GroupState& group = State();
    CharState& chr = group.chr;
    // Every toggle marks the format dirty, \htmlrtf and \fromhtml included.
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
        // All and small capitals share one field, so turning either off clears both: \caps\scaps0
        // leaves none.
        chr.capitals = on ? Capitals::All : Capitals::None;
        break;
    case Word::SmallCaps:
        chr.capitals = on ? Capitals::Small : Capitals::None;
        break;
    case Word::HtmlRtf:
        // Text under \htmlrtf goes to no sink in an HTML-encapsulated document.
        group.htmlSuppressed = on;
        break;
    case Word::FromHtml:
        // Once set, HTML mode lasts for the rest of the document.
        if (on) {
            m_fromHtml = true;
        }
        break;
    default:
        break;
    }
}

// The value comes clamped to the row's range.
void Parser::ValueWord(const ControlWord& entry, int value)
{
    GroupState& group = State();
    CharState& chr = group.chr;
    ParaFormat& para = group.para;
    const bool inFontTable = group.destination == Destination::FontTable;
    const bool inPicture = group.destination == Destination::Picture;
    switch (entry.word) {
    case Word::ParaLength:
        // The row gives, by member pointer, the paragraph field this value sets.
        para.*entry.paraLength = value;
        break;
    case Word::AnsiCodePage:
        // \ansicpg0 leaves the code page as it was.
        if (value > 0) {
            m_ansiCodePage = value;
        }
        break;
    case Word::CodePage:
        if (inFontTable && value > 0) {
            // Name text read so far is first decoded and committed under the entry's previous code
            // page.
            CommitFontName();
            m_fonts.SetEntryCodePage(value);
        }
        break;
    case Word::CharSet:
        if (inFontTable) {
            CommitFontName();
            const int codePage = CodePageOfCharSet(value);
            // A character set with no known code page leaves the entry's code page as it was.
            if (codePage != 0) {
                m_fonts.SetEntryCodePage(codePage);
            }
        }
        break;
    case Word::DefaultFont:
        m_defaultFont = value;
        m_formatDirty = true;
        break;
    case Word::Font:
        if (inFontTable) {
            // In the font table \f starts a new entry, after committing the name read so far;
            // elsewhere it selects the text's font.
            CommitFontName();
            m_fonts.StartEntry(value);
        } else {
            chr.font = value;
            m_formatDirty = true;
        }
        break;
    case Word::CharValue:
        chr.*entry.charField = value;
        m_formatDirty = true;
        break;
    case Word::ParaShading:
        // Paragraph shading: fill, pattern colour or percentage, by member pointer.
        group.paraShading.*entry.shadingField = value;
        m_formatDirty = true;
        break;
    case Word::CellShading:
        // Kept for the cell that the next \cellx ends, not for the text.
        m_cellShading.*entry.shadingField = value;
        break;
    case Word::LineSpacing:
        // \sl0 is single spacing; a positive value is at least that many twips, a negative one
        // exactly its magnitude. Example: \sl-240 gives exactly 240 twips.
        if (value == 0) {
            para.lineRule = LineSpacingRule::Single;
            para.lineSpacing = 0;
        } else {
            para.lineRule = value > 0 ? LineSpacingRule::AtLeast : LineSpacingRule::Exactly;
            para.lineSpacing = std::clamp(value > 0 ? value : -value, 1, kMaxTwips);
        }
        break;
    case Word::SlMult:
        // Only \slmult1 after a positive \sl makes the spacing a multiple; given before the \sl,
        // it has no effect.
        if (value == 1 && para.lineRule == LineSpacingRule::AtLeast) {
            para.lineRule = LineSpacingRule::Multiple;
        }
        break;
    case Word::TabStop:
        // Tab stops past the first 64 of a paragraph are dropped.
        if (para.tabStops.size() < kMaxTabStops) {
            para.tabStops.push_back(value);
        }
        break;
    case Word::UnicodeSkip:
        group.uc = value;
        break;
    case Word::Unicode: {
        // RTF 1.9.1: a signed 16-bit value; negative values stand for units above 32767.
        if (value >= -32768 && value <= 0xFFFF) {
            const char16_t unit = static_cast<char16_t>(value < 0 ? value + 65536 : value);
            // Symbol-font characters are written as U+F020-U+F0FF, the font's code plus F000.
            const char32_t symbol = SymbolFontCharacter(CurrentCodePage(), unit);
            // SymbolFontCharacter gives 0 when the unit is not a symbol-font character in this
            // code page.
            if (symbol != 0) {
                AddChars(QString::fromUcs4(&symbol, 1));
            } else {
                AddChars(QStringView(&unit, 1));
            }
        } else if (value > 0xFFFF && value <= 0x10FFFF) {
            // Values past U+FFFF: some writers give code points, not UTF-16 units.
            const char32_t cp = static_cast<char32_t>(value);
            AddChars(QString::fromUcs4(&cp, 1));
        }
        m_skipCount = group.uc;
        break;
    }
    case Word::CellRight:
        // Cell edges past kMaxTableCells are dropped, along with their backgrounds.
        if (m_cellRights.size() < static_cast<std::size_t>(kMaxTableCells)) {
            m_cellRights.push_back(value);
            m_cellBackgrounds.push_back(ShadingColor(m_cellShading));
        }
        // The shading belongs to this cell only, even when its edge was dropped.
        m_cellShading = Shading {};
        break;
    case Word::TableLevel:
        // \itap0 takes the paragraph out of the table.
        group.inTable = value > 0;
        break;
    case Word::Red:
        m_colors.SetRed(value);
        break;
    case Word::Green:
        m_colors.SetGreen(value);
        break;
    case Word::Blue:
        m_colors.SetBlue(value);
        break;
    case Word::PicWidth:
        // Picture sizes and scales count only inside a picture destination.
        if (inPicture) {
            m_picture.SetWidth(value);
        }
        break;
    case Word::PicHeight:
        if (inPicture) {
            m_picture.SetHeight(value);
        }
        break;
    case Word::PicWidthGoal:
        if (inPicture) {
            m_picture.SetWidthGoal(value);
        }
        break;
    case Word::PicHeightGoal:
        if (inPicture) {
            m_picture.SetHeightGoal(value);
        }
        break;
    case Word::PicScaleX:
        if (inPicture) {
            m_picture.SetScaleX(value);
        }
        break;
    case Word::PicScaleY:
        if (inPicture) {
            m_picture.SetScaleY(value);
        }
        break;
    default:
        break;
    }
}

void Parser::SymbolWord(const ControlWord& entry)
{
    if (entry.word == Word::Character) {
        AddChars(entry.text);
    } else {
        StructureSymbol(entry.word);
    }
}

void Parser::StructureSymbol(Word word)
{
    switch (word) {
    case Word::Par:
    // A nested row ends a line of the outer cell, since nested tables are shown as text.
    case Word::NestRow:
        ParagraphEnd(false);
        return;
    case Word::Page:
        ParagraphEnd(true);
        return;
    case Word::Line:
        // In HTML text a line break is written as CR LF; in body text it is a line break of its
        // own.
        if (InHtmlText()) {
            AddChars(u"\r\n");
        } else if (InBody()) {
            EnsureTableState();
            FlushText();
            m_output.LineBreak();
        }
        return;
    case Word::Cell:
        if (!InBody()) {
            // Outside body text, a cell mark in HTML text is a tab; in any other destination it is
            // dropped.
            if (InHtmlText()) {
                AddChars(u"\t");
            }
            return;
        }
        // Set before EnsureTableState so that a cell mark with no \intbl still opens a row.
        State().inTable = true; // a cell mark makes its paragraph part of a table
        // Cell marks past kMaxTableCells in a row are written as tabs into its last cell.
        if (m_rowOpen && m_cellsInRow >= kMaxTableCells) {
            AddChars(u"\t");
            return;
        }
        EnsureTableState();
        FlushText();
        m_output.EndTableCell(OutputPara());
        // The next cell is read next, so CellBackground moves on to its background.
        ++m_cellsInRow;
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
        // The next body text opens a new row through EnsureTableState if its paragraph is still in
        // the table.
        m_rowOpen = false;
        return;
    default:
        return;
    }
}

bool Parser::InBody()
{
    // An HTML-encapsulated document has no body output: its text goes to the HTML.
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

Sink Parser::CurrentSink()
{
    const GroupState& group = State();
    switch (group.destination) {
    case Destination::Normal:
        if (m_fromHtml) {
            return group.htmlSuppressed ? Sink::None : Sink::Html;
        }
        // Hidden body text goes to no sink.
        return group.chr.hidden ? Sink::None : Sink::Body;
    case Destination::HtmlTag:
        return Sink::Html;
    case Destination::FieldInstruction:
        return Sink::FieldInstruction;
    case Destination::FontTable:
        return Sink::FontName;
    // The colour table and pictures take their text directly, not through a sink.
    default:
        return Sink::None;
    }
}

int Parser::CurrentCodePage()
{
    if (State().destination == Destination::FontTable) {
        // In the font table, names decode in the entry's own code page, or the document's when it
        // has none.
        return m_fonts.EntryCodePage() != 0 ? m_fonts.EntryCodePage() : m_ansiCodePage;
    }
    // Font -1 stands for the default font; a font that is missing or has code page 0 gives the
    // document's code page.
    const FontEntry* font = m_fonts.Find(State().chr.font >= 0 ? State().chr.font : m_defaultFont);
    if (font && font->codePage != 0) {
        return font->codePage;
    }
    return m_ansiCodePage;
}

QString& Parser::SinkText(Sink sink)
{
    switch (sink) {
    case Sink::Html:
        return m_html;
    case Sink::FieldInstruction:
        if (!m_fields.empty()) {
            return m_fields.back().instruction;
        }
        // Instruction text with no open field goes to m_scratch and is lost.
        return m_scratch;
    case Sink::FontName:
        return m_fonts.PendingName();
    default:
        break;
    }
    // Every sink not named above shares m_scratch.
    return m_scratch;
}

void Parser::PrepareSink(Sink sink)
{
    if (sink == Sink::Body) {
        // Body text may open or close a table row before its text is added.
        EnsureTableState();
    }
    m_text.Switch(sink, CurrentCodePage());
    if (sink == Sink::Body && m_formatDirty) {
        m_formatDirty = false;
        // The format is resolved only when something marked it dirty, not for every run.
        m_text.SetBodyFormat(ResolveFormat());
    }
}

void Parser::AddBytes(std::string_view bytes)
{
    const Sink sink = CurrentSink();
    if (sink == Sink::None) {
        return;
    }
    PrepareSink(sink);
    m_text.AddBytes(bytes);
}

void Parser::AddChars(QStringView chars)
{
    const Sink sink = CurrentSink();
    if (sink == Sink::None) {
        return;
    }
    PrepareSink(sink);
    m_text.AddChars(chars);
}

void Parser::AddFontTableText(std::string_view text)
{
    while (!text.empty()) {
        // Each semicolon ends a name: the text before it is added and committed. Example:
        // "Arial;Tim" commits "Arial" and leaves "Tim" pending.
        const std::size_t semicolon = text.find(';');
        AddBytes(text.substr(0, semicolon));
        if (semicolon == std::string_view::npos) {
            return;
        }
        CommitFontName();
        text.remove_prefix(semicolon + 1);
    }
}

void Parser::CommitFontName()
{
    // Bytes waiting in the sink are decoded into the name only if they are font-name bytes.
    if (m_text.Pending() == Sink::FontName) {
        m_text.FlushBytes();
    }
    m_fonts.Commit();
}

CharFormat Parser::ResolveFormat()
{
    CharFormat format;
    if (m_fromText) {
        return format;
    }
    const GroupState& group = State();
    const CharState& chr = group.chr;
    const FontEntry* font = m_fonts.Find(chr.font >= 0 ? chr.font : m_defaultFont);
    // When the font is a symbol font of this kind, the default font is used instead, and no font
    // at all when that is one too.
    if (font && IsUnicodeSymbolFont(font->codePage)) {
        // Its text is read as the characters it draws: a font of that name (installed or not, in any
        // encoding) must not draw them again.
        font = m_fonts.Find(m_defaultFont);
        if (font && IsUnicodeSymbolFont(font->codePage)) {
            font = nullptr;
        }
    }
    if (font) {
        format.fontFamily = font->name;
    }
    format.fontSizeHalfPoints = chr.sizeHalfPoints;
    format.bold = chr.bold;
    format.italic = chr.italic;
    format.underline = chr.underline;
    format.strike = chr.strike;
    format.capitals = chr.capitals;
    format.position = chr.position;
    format.foreground = m_colors.At(chr.foreground);
    // A highlight, when set, wins over the character background.
    format.background = m_colors.At(chr.highlight);
    if (!format.background) {
        format.background = m_colors.At(chr.background);
    }
    // Paragraph shading, and without it the current cell's background, is shown behind the text.
    format.backdrop = ShadingColor(group.paraShading);
    if (!format.backdrop) {
        format.backdrop = CellBackground();
    }
    // The bounds check guards against an index left over from a field that is gone.
    if (group.linkField >= 0 && static_cast<std::size_t>(group.linkField) < m_fields.size()) {
        format.linkTarget = m_fields[static_cast<std::size_t>(group.linkField)].target;
    }
    return format;
}

// The colour a shading shows as: the pattern colour laid over the fill colour (white without one)
// by its percentage; none when neither is set.
std::optional<QColor> Parser::ShadingColor(const Shading& shading) const
{
    const std::optional<QColor> fill = m_colors.At(shading.fill);
    // With no percentage, only the fill colour counts, which may be none.
    if (shading.percent == 0) {
        return fill;
    }
    const QColor under = fill.value_or(QColor(Qt::white));
    const QColor over = m_colors.At(shading.pattern).value_or(QColor(Qt::black));
    // Linear blend per channel. Example: at a quarter of kFullShading, a red of 255 under and 0
    // over gives (255 * 3 + 0) / 4 = 191 with integer division.
    const auto mix = [&](int a, int b) {
        return (a * (kFullShading - shading.percent) + b * shading.percent) / kFullShading;
    };
    return QColor(
        mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

std::optional<QColor> Parser::CellBackground() const
{
    // Outside a row, or past the defined cells, there is no cell background.
    if (!m_rowOpen || m_cellsInRow < 0
        || static_cast<std::size_t>(m_cellsInRow) >= m_cellBackgrounds.size()) {
        return std::nullopt;
    }
    return m_cellBackgrounds[static_cast<std::size_t>(m_cellsInRow)];
}

ParaFormat Parser::OutputPara()
{
    // Under \fromtext, paragraphs get default formats.
    if (m_fromText) {
        return ParaFormat {};
    }
    ParaFormat para = State().para;
    para.background = ShadingColor(State().paraShading);
    para.cellBackground = CellBackground();
    return para;
}

void Parser::EnsureTableState()
{
    // Text waiting before the row opens is flushed first, so it stays outside the row; the row
    // takes the cell edges of the current row definition.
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
        // A paragraph outside any table closes an open table.
        EndTableIfOpen();
    }
}

void Parser::EndTableIfOpen()
{
    if (!m_tableOpen) {
        return;
    }
    FlushText();
    // A row left open is ended before the table.
    if (m_rowOpen) {
        m_output.EndTableRow();
        m_rowOpen = false;
    }
    m_output.EndTable();
    m_tableOpen = false;
}

void Parser::ParagraphEnd(bool pageBreak)
{
    // In HTML text a paragraph mark is CR LF; in any other destination outside the body it is
    // dropped.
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

void Parser::EmitPicture()
{
    std::optional<PictureData> picture = m_picture.Take();
    // Pictures in an HTML-encapsulated document are dropped after being read.
    if (!picture || m_fromHtml) {
        return;
    }
    EnsureTableState();
    FlushText();
    m_output.Picture(picture->kind, picture->data, picture->widthTwips, picture->heightTwips);
}

void Parser::Finish()
{
    // In HTML mode the collected HTML is the whole output; no body is finished.
    if (m_fromHtml) {
        m_text.FlushBytes();
        m_output.Html(m_html);
        return;
    }
    FlushText();
    // Under \fromtext the last paragraph also gets a default format.
    const ParaFormat last = m_fromText ? ParaFormat {} : m_lastPara;
    EndTableIfOpen();
    m_output.Finish(last);
}

} // namespace

bool LooksLikeRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    // Leading spaces, tabs and line ends are allowed before "{\rtf".
    while (
        i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) {
        ++i;
    }
    return bytes.sliced(i).startsWith("{\\rtf");
}

RtfReadStatus Read(QByteArrayView rtf, Output& output)
{
    // Input not starting with an RTF header is not read at all.
    if (!LooksLikeRtf(rtf)) {
        return RtfReadStatus::NotRtf;
    }
    Parser parser(output);
    return parser.Run(std::string_view(rtf.data(), static_cast<std::size_t>(rtf.size())));
}

} // namespace rtf
