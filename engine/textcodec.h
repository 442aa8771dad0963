// Text taken from a decoded message: value bytes as text, and names made UTF-8 for the file system.
#pragma once

#include <string>
#include <string_view>

#include "bytes.h"
#include "libytnef.h"

// The bytes of a value that can be read: empty for an absent value, for a size of 0 or below, and
// for a value whose data libytnef left null.
ByteSpan ValueBytes(const variableLength* value);

// The bytes of a value up to its first zero byte, never beyond its size. Empty for an absent value
// (null or MAPI_UNDEFINED) and for one whose data libytnef left null.
std::string_view ValueText(const variableLength* value);

// Whether a looked-up value exists and its bytes can be read: not MAPI_UNDEFINED, not null, and not
// a value of size above 0 whose data libytnef left null (those count as absent). A size-0 value is
// present and empty.
bool IsValuePresent(const variableLength* value);

// The Windows code page of a stream: the first 32-bit number of its attOemCodepage when present,
// else 1252.
int MessageCodePage(const TNEFStruct& message);

// 8-bit text made UTF-8: kept as it is when it is valid UTF-8, else decoded from the code page
// (Windows-1252 when the code page is unknown); undecodable bytes become U+FFFD.
std::string DecodeMessageText(std::string_view bytes, int codePage);

// Whether the bytes are UTF-8 throughout (surrogates and overlong forms are not).
bool IsValidUtf8(std::string_view bytes);

// UTF-8 as libytnef hands over PT_UNICODE values: up to the first zero byte, invalid sequences
// (such as CESU-8 surrogates) replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);
