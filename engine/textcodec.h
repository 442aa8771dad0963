// Text made UTF-8: 8-bit text of a Windows code page, and UTF-8 checked and made sound, for names
// and summaries.
#pragma once

#include <string>
#include <string_view>

// 8-bit text made UTF-8: kept as it is when it is valid UTF-8, else decoded from the code page
// (Windows-1252 when the code page is unknown); undecodable bytes become U+FFFD.
std::string DecodeMessageText(std::string_view bytes, int codePage);

// Whether the bytes are UTF-8 throughout (surrogates and overlong forms are not).
bool IsValidUtf8(std::string_view bytes);

// UTF-8 as libytnef hands over PT_UNICODE values: up to the first zero byte, invalid sequences
// (such as CESU-8 surrogates) replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);
