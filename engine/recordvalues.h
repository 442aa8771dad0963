// The values of a decoded message as bytes and text, and the code page its 8-bit text is in.
#pragma once

#include <optional>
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

// The code page of the 8-bit strings (PT_STRING8) of an item or attachment, from what its property
// list says about itself, the first that gives one: PR_MESSAGE_CODEPAGE, PR_INTERNET_CPID (a Unicode
// form is passed over: it tells how bodies are sent, not the 8-bit strings), then the code page the
// locale PR_MESSAGE_LOCALE_ID implies. Nothing when none does.
std::optional<int> ItemCodePage(MAPIProps& props);

// The code page of an attachment's 8-bit strings: its own (above) when it gives one, else the
// message's.
int AttachmentCodePage(Attachment& attachment, int messageCodePage);
