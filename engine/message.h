// Walking one decoded message: its class dispatch, body and attachments. Readers of other formats
// (msg/) walk their records through this header, which needs nothing of libytnef.
#pragma once

#include <string_view>

#include "bytes.h"
#include "conversionrun.h"

class MessageRecord; // messagerecord.h

// Nested TNEF streams are followed down to this depth (the outer message is depth 0); deeper ones
// are written as plain attached files, so a crafted file cannot exhaust the stack.
constexpr int kMaxNestingDepth = 32;

void ProcessTnefMessage(ConversionRun& run, MessageRecord& message, int depth = 0);

// Records a warning once the input's reading budget has run out (defined in convert.cpp).
void NoteReadBudget(ConversionRun& run);

// Writes or decodes every attachment of the message, and walks the messages its reader decoded
// from them (defined in attachments.cpp).
void ProcessAttachments(ConversionRun& run, MessageRecord& message, int depth);

// What a reader of attached items other than TNEF streams (Outlook items, OLE objects) did with an
// attachment: nothing of its own (the payload is written as a file), walked the message the
// attachment holds (nothing more to write), or walked it and the payload is still written.
enum class AttachedItemUse { File, Message, MessageAndFile };

// Asked, when the run's settings name one, for every attachment that is neither a nested TNEF
// stream nor the origin of an attached message of the record, with its payload (empty when it has
// none) and the name its file gets; walks what it finds at depth + 1.
class AttachedItemReader {
public:
    virtual ~AttachedItemReader() = default;
    virtual AttachedItemUse Read(
        ConversionRun& run, ByteSpan payload, std::string_view fileName, int depth) const = 0;
};

// Walks a message that another reader decoded, as ConvertTnefBytes walks a stream, adding to the
// run's files.
void ConvertMessageRecord(ConversionRun& run, MessageRecord& message);
