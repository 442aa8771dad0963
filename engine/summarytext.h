// Texts and times of a message summary: read as UTF-8 the way file names are, shown safely, bounded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "summary.h"
#include "libytnef.h"

// UTF-8 made fit for one line of a header: every control character (C0, DEL, C1) shown as a visible
// replacement (U+2400 to U+241F and U+2421 for C0 and DEL, U+FFFD for C1), then cut at a character
// boundary with an ellipsis so that it holds at most kMaxSummaryText bytes.
std::string MakeSummaryText(std::string_view utf8);

// A text property of the message as summary text: the PT_UNICODE form (which libytnef has made
// UTF-8) first, else the PT_STRING8 form decoded from the stream's code page. Nothing when neither
// is present. `named` looks the id up among the named properties.
std::optional<std::string> FindSummaryText(const TNEFStruct& message, std::uint32_t id, bool named = false);

// The same without the summary treatment: the whole text as UTF-8, for bodies.
std::optional<std::string> FindWholeText(const TNEFStruct& message, std::uint32_t id);

// Whether an address of this type (such as "EX" or "SMTP", any case; empty when unknown) is an
// Exchange directory name rather than an e-mail address: type EX, or an X.500 name ("/o=...").
bool IsDirectoryAddress(std::string_view type, std::string_view address);

// The first of these SMTP address properties that holds a text, as summary text; nothing when none
// does. PR_SMTP_ADDRESS (0x39FE) is tried after them.
std::optional<std::string> FindSmtpAddress(
    const TNEFStruct& message, std::initializer_list<std::uint32_t> ids);

// A PT_SYSTIME property as a UTC time; nothing when absent or shorter than 8 bytes.
std::optional<MessageTime> FindFileTime(const TNEFStruct& message, std::uint32_t id, bool named = false);

// A date attribute as libytnef keeps it; nothing when it was not in the stream (year 0).
std::optional<MessageTime> AttributeTime(const dtr& date);
