// Walking one decoded message: its class dispatch, body and attachments.
#pragma once

#include <string_view>

#include "conversionrun.h"
#include "libytnef.h"

// Nested TNEF streams are followed down to this depth (the outer message is depth 0); deeper ones
// are written as plain attached files, so a crafted file cannot exhaust the stack.
constexpr int kMaxNestingDepth = 32;

void ProcessTnefMessage(ConversionRun& run, TNEFStruct& message, int depth = 0);

// The message's class, up to its first zero byte and never past the field.
std::string_view MessageClass(const TNEFStruct& message);

// Records a warning once the input's reading budget has run out (defined in convert.cpp).
void NoteReadBudget(ConversionRun& run);

// Writes or decodes every attachment of the message (defined in attachments.cpp).
void ProcessAttachments(ConversionRun& run, TNEFStruct& message, int depth);
