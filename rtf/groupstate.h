// The character state a group carries, and shading as RTF gives it: what control-word rows name as
// the targets of their values.
#pragma once

#include "rtfoutput.h"

namespace rtf {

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
    int foreground = -1; // colour-table indexes, -1 for none
    int background = -1;
    int highlight = -1;
};

// A fill colour, a pattern colour and how much of the pattern covers the fill (hundredths of a
// percent). Colours are colour-table indexes, -1 for none.
struct Shading {
    int fill = -1;
    int pattern = -1;
    int percent = 0;
};

} // namespace rtf
