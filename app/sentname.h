// The name a listed file is shown and saved under: the sender's own, made fit for a Linux file name.
#pragma once

#include <QString>

// `sent` with every path separator and every character the written files may not hold (controls,
// bidirectional formatting characters, line and paragraph separators, zero-width characters)
// replaced by '_', shortened to a file name's 255 bytes (keeping the extension); `fallback` (the
// written file's name) when nothing usable is left, such as an empty name, "." or "..".
QString SafeSentName(const QString& sent, const QString& fallback);
