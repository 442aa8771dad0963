// Lays out the body view's document a bounded piece per event-loop turn.
#pragma once

class QTextDocument;

// From now on, whenever the document is laid out in the background (after it is shown, and again
// after every change of the view's width), the layout proceeds in pieces of about kLayoutTurnMs, so
// that a long body never holds the window, or a termination signal, for long: text layouts grow their
// own background steps to hundreds of thousands of characters. Call it once the document is in its
// view; a layout made before would run without the view's width, wherever its timer fired.
void PaceLayout(QTextDocument& document);

inline constexpr int kLayoutTurnMs = 25;
