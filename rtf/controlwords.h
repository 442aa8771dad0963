// The control words the reader acts on, looked up in one sorted table by name (RTF 1.9.1). Each row
// carries what acting on its word needs: the value a flag sets, the range a parameter is clamped
// to and the paragraph length it sets, the character a symbol stands for.
#pragma once

#include "groupstate.h"
#include "rtfoutput.h"

#include <climits>
#include <string_view>

namespace rtf {

// Lengths (twips) are clamped to 22 inches either way, the widest page RTF writers allow.
inline constexpr int kMaxTwips = 31680;
// Font sizes in half-points: RTF writers allow 1 to 1638 points.
inline constexpr int kMaxHalfPoints = 3276;
// \ucN above this is taken as this: no writer needs longer ANSI fallbacks.
inline constexpr int kMaxUnicodeSkip = 255;
// Shading percentages are given in hundredths of a percent.
inline constexpr int kFullShading = 10000;

// How a control word acts: a flag sets a state, a toggle switches one on (or off with parameter 0),
// a value takes its parameter, a destination starts a group of its own kind, a symbol stands for a
// character or a break.
enum class WordKind { Flag, Toggle, Value, Destination, Symbol };

enum class Word {
    // flags
    Ansi,
    DocumentCodePage, // \mac, \pc, \pca: the code page is the row's value
    Plain,
    Pard,
    Align, // \ql, \qc, \qr, \qj, \qd: the Alignment is the row's value
    Intbl,
    Position, // \super, \sub, \nosupersub: the VerticalPosition is the row's value
    UlNone,
    Trowd,
    FromText,
    PictureType, // \pngblip, \jpegblip: the PictureKind is the row's value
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
    CharValue, // \fs, \cf, \cb, \chcbpat, \highlight: the row names the character state it sets
    ParaShading, // \cbpat, \cfpat, \shading: the row names the part of the paragraph's shading
    CellShading, // \clcbpat, \clcfpat, \clshdng: the same for the cell the next \cellx ends
    ParaLength, // \li, \ri, \fi, \sb, \sa: the row names the paragraph length it sets
    LineSpacing,
    SlMult,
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
    AttachmentPlace, // \objattph, marked ignorable or not: where an attachment shows (MS-OXRTFEX)
    NestTableProps,
    // destinations that are skipped whole
    Skipped,
    // symbols
    Character, // stands for the row's text
    Par,
    Line,
    Page,
    Cell,
    Row,
    NestRow,
};

struct ControlWord {
    std::string_view name;
    WordKind kind;
    Word word;
    int value = 0; // flags: the value they set
    int low = INT_MIN; // values: the range their parameter is clamped to
    int high = INT_MAX;
    int ParaFormat::*paraLength = nullptr; // ParaLength values: the length they set
    int CharState::*charField = nullptr; // CharValue values: the state they set
    int Shading::*shadingField = nullptr; // ParaShading and CellShading values: the part they set
    std::u16string_view text = {}; // Character symbols: the text they stand for
};

// The entry for a control word name, or nullptr for a word the reader does not act on.
const ControlWord* FindControlWord(std::string_view name);

// Whether the table is in the byte order the lookup relies on.
bool ControlWordTableIsSorted();

} // namespace rtf
