// Makes a document cheap to lay out whatever its text: long unbroken runs and long paragraphs cut
// into pieces that a text layout handles in linear time, one bounded piece at a time.
#pragma once

#include <stop_token>

class QTextDocument;

namespace rtf {

// A run of more than this many characters without a line-break opportunity (a single "word") is
// given a zero-width break opportunity (U+200B) after every kRunPiece characters: a text layout
// looks for the next opportunity on every line, which costs time growing with the square of the run.
inline constexpr int kMaxUnbrokenRun = 128;
inline constexpr int kRunPiece = 16;
// A paragraph longer than this is continued in a new paragraph of the same format at a break
// opportunity: a paragraph is laid out in one piece, and the view lays out a bounded piece per turn.
inline constexpr int kMaxParagraphChars = 16384;

// Applies both rules to every paragraph of the document, table cells and frames included. Text
// formats (links too) stay as they were; a continued paragraph has no space, indent or page break
// of its own between it and the part before it. Stops, leaving the rest as it was, when `stop` is.
void AddLayoutBreaks(QTextDocument& document, const std::stop_token& stop = {});

} // namespace rtf
