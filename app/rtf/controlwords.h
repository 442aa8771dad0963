// The control words the reader acts on, looked up in one sorted table by name (RTF 1.9.1).
#pragma once

#include <string_view>

namespace rtf {

// How a control word acts: a flag sets a state, a toggle switches one on (or off with parameter 0),
// a value takes its parameter, a destination starts a group of its own kind, a symbol stands for a
// character or a break.
enum class WordKind { Flag, Toggle, Value, Destination, Symbol };

enum class Word {
    // flags
    Ansi,
    Mac,
    Pc,
    Pca,
    Plain,
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Qd,
    Intbl,
    Super,
    Sub,
    NoSuperSub,
    UlNone,
    Trowd,
    FromText,
    Ignorable,
    SlMult,
    // toggles
    Bold,
    Italic,
    Underline,
    Strike,
    Hidden,
    Caps,
    SmallCaps,
    HtmlRtf,
    FromHtml,
    // values
    AnsiCodePage,
    CodePage,
    CharSet,
    DefaultFont,
    Font,
    FontSize,
    ForeColor,
    BackColor,
    Highlight,
    ParaBackground,
    ParaPattern,
    ParaShading,
    CellBackground,
    CellPattern,
    CellShading,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    LineSpacing,
    TabStop,
    UnicodeSkip,
    Unicode,
    CellRight,
    TableLevel,
    Red,
    Green,
    Blue,
    PicWidth,
    PicHeight,
    PicWidthGoal,
    PicHeightGoal,
    PicScaleX,
    PicScaleY,
    PngBlip,
    JpegBlip,
    // destinations that are read
    FontTable,
    ColorTable,
    Field,
    FieldInstruction,
    FieldResult,
    Picture,
    ShapePicture,
    HtmlTag,
    ListText,
    Object,
    ObjectResult,
    NestTableProps,
    // destinations that are skipped whole
    Skipped,
    // symbols
    Par,
    Sect,
    Line,
    Tab,
    Page,
    Cell,
    Row,
    NestCell,
    NestRow,
    EmDash,
    EnDash,
    EmSpace,
    EnSpace,
    QmSpace,
    Bullet,
    LeftQuote,
    RightQuote,
    LeftDoubleQuote,
    RightDoubleQuote,
    ZeroWidthJoiner,
    ZeroWidthNonJoiner,
    LeftToRightMark,
    RightToLeftMark,
};

struct ControlWord {
    std::string_view name;
    WordKind kind;
    Word word;
};

// The entry for a control word name, or nullptr for a word the reader does not act on.
const ControlWord* FindControlWord(std::string_view name);

// Whether the table is in the byte order the lookup relies on.
bool ControlWordTableIsSorted();

} // namespace rtf
