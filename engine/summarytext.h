// Texts of a message summary: read as UTF-8 the way file names are, shown safely, bounded.
#pragma once

#include <string>
#include <string_view>

#include "summary.h"

// UTF-8 made fit for one line of a header: every control character (C0, DEL, C1) shown as a visible
// replacement (U+2400 to U+241F and U+2421 for C0 and DEL, U+FFFD for C1), then cut at a character
// boundary with an ellipsis so that it holds at most kMaxSummaryText bytes.
std::string MakeSummaryText(std::string_view utf8);

// Whether an address of this type (such as "EX" or "SMTP", any case; empty when unknown) is an
// Exchange directory name rather than an e-mail address: type EX, or an X.500 name ("/o=...").
bool IsDirectoryAddress(std::string_view type, std::string_view address);
