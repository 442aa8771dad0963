// Lays out the body view's document a bounded piece per event-loop turn.
#pragma once

class QTextDocument;

// Call it once the document is in its view: a layout made before runs without the view's width, in
// steps of hundreds of thousands of characters, wherever its timer fires. From now on, whenever the document
// is laid out in the background (after it is shown, and again after every change of the view's width), the
// layout proceeds in pieces of about kLayoutTurnMs, so that a long body never holds the window, or a
// termination signal, for long. Text layouts grow their background steps to hundreds of thousands of
// characters, which takes far longer than that.
void PaceLayout(QTextDocument& document);

inline constexpr int kLayoutTurnMs = 25;
