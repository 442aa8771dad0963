// The main window's size, place and split between list and body: remembered between runs, and the
// list's share of the height fitted to its rows.
#pragma once

class QSplitter;
class QWidget;

// The size a window opens at without a remembered one: the list and a readable body side by side.
inline constexpr int kDefaultWindowWidth = 900;
inline constexpr int kDefaultWindowHeight = 700;
// The list never takes more of the split's height than this share (in percent) by itself.
inline constexpr int kMaxListSharePercent = 40;

// The list height that shows `rows` rows of `rowHeight` under a header of `chromeHeight`, at least
// `minimum`, at most kMaxListSharePercent of `total`; never less than `current`.
int FittedListHeight(int rows, int rowHeight, int chromeHeight, int minimum, int current, int total);

// Restores the window's geometry and the splitter's state from the user's settings; false when none
// were kept (the caller then opens at the default size).
bool RestoreWindowLayout(QWidget& window, QSplitter& splitter);
void SaveWindowLayout(const QWidget& window, const QSplitter& splitter);
