// Walking one decoded message: its class dispatch, body and attachments.
#pragma once

#include <string_view>

#include "bytes.h"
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

// What a reader of attached items other than TNEF streams (Outlook items, OLE objects) did with an
// attachment: nothing of its own (the payload is written as a file), walked the message the
// attachment holds (nothing more to write), or walked it and the payload is still written.
enum class AttachedItemUse { File, Message, MessageAndFile };

// Asked, when the run's settings name one, for every attachment that is not a nested TNEF stream,
// with its payload (empty when it has none) and the name its file gets; walks what it finds at
// depth + 1.
class AttachedItemReader {
public:
    virtual ~AttachedItemReader() = default;
    virtual AttachedItemUse Read(ConversionRun& run, TNEFStruct& message, Attachment& attachment,
        ByteSpan payload, std::string_view fileName, int depth) const = 0;
};

// Walks a message that another reader decoded, as ConvertTnefBytes walks a stream, adding to the
// run's files.
void ConvertMessageRecord(ConversionRun& run, TNEFStruct& message);
