// Outlook items met inside another input (an e-mail part), read by a reader that the engine and the
// mail layer do not link: the front door installs it in the run.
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
