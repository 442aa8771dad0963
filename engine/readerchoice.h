// Which reader decodes a stream: libytnef, the decoder of record, where it reads the stream whole in
// linear time; the engine's own reader where libytnef would stop early, drop values, or walk its
// attachment list once per attachment. The limits and the decision live here together.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "bytesource.h"
#include "conversionrun.h"
#include "libytnef.h"

// Where libytnef 2.0 stops or slows down.
struct LibraryLimits {
    // An attribute longer than this is refused.
    static constexpr std::uint64_t kAttribute = 52'428'800;
    // A subject or attachment title longer than this is refused.
    static constexpr std::uint64_t kText = 100;
    // More attachments than this cost quadratic time: each attachment attribute walks the list.
    static constexpr std::uint64_t kAttachments = 256;
};

// Where a stream's framing breaks: the offset of the attribute (or header) that cannot be read; or,
// for a stream read whole, where it holds something wrong (a checksum, padding at its end).
struct StreamDamage {
    std::uint64_t offset = 0;
    std::string what; // for people: "the stream ends inside an attribute"
    StreamFault fault = StreamFault::Framing;
};

// What the attribute headers of a stream tell before any value is read (MS-OXTNEF 2.1.3.3).
struct TnefScan {
    std::uint64_t attachments = 0; // attAttachRenddata attributes
    bool beyondLibrary = false; // an attribute libytnef 2.0 stops at: length 0, too long, a
                                // subject or title too long, or one running past the end
    std::optional<StreamDamage> damage; // a stream cut short or with bytes that are no attribute
    std::optional<StreamDamage> padding; // what a mail program added after the last attribute
};
// Walks the headers from the source's current position, skipping the values, then rewinds.
TnefScan ScanTnefStream(TnefSource& source, const std::stop_token& stop = {});

// Whether libytnef is tried first for a stream of this scan.
bool IsForLibrary(const TnefScan& scan);

// Whether libytnef read a stream whole: a zero result, no value left without its data, every
// PT_UNICODE value whole and valid UTF-8, and no value of the types libytnef sizes wrongly. Otherwise
// the engine's reader reads the stream again.
bool IsLibraryRecordComplete(int result, const TNEFStruct& record);
