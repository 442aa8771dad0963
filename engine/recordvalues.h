// The values of a decoded message as bytes and text, and the code page its 8-bit text is in.
#pragma once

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
