// The engine's reader of MAPI property lists (MS-OXTNEF 2.1.3.4), filling libytnef's MAPIProps the
// way libytnef fills it, without its size limits.
#pragma once

#include "bytes.h"
#include "libytnef.h"
#include "readbudget.h"

// Decodes the list in `bytes` into `props` (which must be empty). A damaged list keeps the properties
// before the damage, and one cut where the budget (when given) runs out the properties before that.
// Everything allocated is freed by FreeOwnMapiProps.
void ReadMapiPropertyList(ByteSpan bytes, MAPIProps& props, ReadBudget* budget = nullptr);

void FreeOwnMapiProps(MAPIProps& props);

// PT_UNICODE bytes (UTF-16LE) as libytnef hands them over, made sound: the UTF-8 of every unit up to
// the first zero unit (surrogate pairs joined, a lone surrogate as U+FFFD), then one zero byte; the
// buffer is zero-filled to at least the original size, and `size` is the buffer's size.
variableLength ConvertUnicodeValue(ByteSpan utf16);

// The property a message without a subject takes it from, as libytnef does: the first in the list
// that names the subject and holds a value. Null when there is none.
const MAPIProperty* FindSubjectProperty(const MAPIProps& props);
