// The engine's own TNEF reader (MS-OXTNEF): fills libytnef's TNEFStruct under libytnef's conventions,
// but reads what libytnef 2.0 stops at: wrong checksums, attributes of length 0 or over 50 MiB,
// subjects, titles and property names over 100 bytes, values over 512 KiB. An attribute that runs
// past the end still ends the stream.
#pragma once

#include <cstdint>

#include "tnefsource.h"
#include "ytnef.h"

// libytnef's results that this reader gives too.
constexpr int kTnefRead = 0;
constexpr int kTnefNotTnef = -2; // YTNEF_NOT_TNEF_STREAM
constexpr int kTnefTruncated = -3; // YTNEF_ERROR_READING_DATA
constexpr int kTnefNoKey = -4; // YTNEF_NO_KEY

// Reads the stream into `record`, which TNEFInitialize has prepared. Whatever the result, the record
// holds what was read before the fault; FreeOwnRecord frees it.
int ReadTnefStream(TnefSource& source, TNEFStruct& record);

void FreeOwnRecord(TNEFStruct& record);

// What the attribute headers of a stream tell before any value is read (MS-OXTNEF 2.1.3.3).
struct TnefScan {
    std::uint64_t attachments = 0; // attAttachRenddata attributes
    bool beyondLibrary = false; // an attribute libytnef 2.0 stops at: length 0, over 50 MiB, a
                                // subject or title over 100 bytes, or one running past the end
};
// Walks the headers from the source's current position, skipping the values, then rewinds.
TnefScan ScanTnefStream(TnefSource& source);
