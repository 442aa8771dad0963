// A complete, deterministic text of a decoded record: what the engine's reader and libytnef must
// agree on for every stream that libytnef reads whole.
#pragma once

#include <string>

#include "libytnef.h"

// Every field, property and value in order, values in hexadecimal. PT_UNICODE values and property
// names are given as their text up to the first zero byte, without their size: libytnef keeps the
// UTF-16 size and leaves the bytes after the text undefined.
std::string DescribeRecord(const TNEFStruct& record);
