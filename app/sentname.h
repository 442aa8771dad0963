// The name a listed file is shown and saved under: the sender's own, made fit for a Linux file name.
#pragma once

#include <QString>

// `sent` with every path separator, control character and bidirectional formatting character
// replaced by '_', shortened to a file name's 255 bytes (keeping the extension); `fallback` (the
// written file's name) when nothing usable is left, such as an empty name, "." or "..".
QString SafeSentName(const QString& sent, const QString& fallback);
