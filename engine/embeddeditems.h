// What one reader meets inside another's input, read by a reader that the engine and the meeting
// reader do not link: Outlook items in e-mail parts, e-mails attached to messages. The front door
// installs them in the run.
#pragma once

#include "bytes.h"

class ConversionRun;

class EmbeddedItemReader {
public:
    virtual ~EmbeddedItemReader() = default;
    // Converts the item held in `bytes` into the run as a message the open message carries;
    // anything that is no readable item is passed over.
    virtual void ConvertItem(ConversionRun& run, ByteSpan bytes) const = 0;
};

class EmbeddedEmailReader {
public:
    virtual ~EmbeddedEmailReader() = default;
    // Converts the e-mail held in `bytes` (a MIME entity, its header first: an attached .eml, the
    // content of a signed item) into the run as a message the open message carries, with its headers,
    // body and files. False, converting nothing, when it is no e-mail or one over the e-mail caps.
    virtual bool ConvertEmail(ConversionRun& run, ByteSpan bytes) const = 0;
};
