// A message's properties as the texts and times of its summary.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "libytnef.h"
#include "summary.h"

// A text property of the message as summary text: the PT_UNICODE form (which libytnef has made
// UTF-8) first, else the PT_STRING8 form decoded from the stream's code page. Nothing when neither
// is present. `named` looks the id up among the named properties.
std::optional<std::string> FindSummaryText(const TNEFStruct& message, std::uint32_t id, bool named = false);

// The same without the summary treatment: the whole text as UTF-8, for bodies.
std::optional<std::string> FindWholeText(const TNEFStruct& message, std::uint32_t id);

// The first of these SMTP address properties that holds a text, as summary text; nothing when none
// does. PR_SMTP_ADDRESS (0x39FE) is tried after them.
std::optional<std::string> FindSmtpAddress(
    const TNEFStruct& message, std::initializer_list<std::uint32_t> ids);

// A PT_SYSTIME property as a UTC time; nothing when absent or shorter than 8 bytes.
std::optional<MessageTime> FindFileTime(const TNEFStruct& message, std::uint32_t id, bool named = false);

// A date attribute as libytnef keeps it; nothing when it was not in the stream (year 0).
std::optional<MessageTime> AttributeTime(const dtr& date);
