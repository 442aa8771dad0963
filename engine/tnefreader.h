// The engine's own TNEF reader (MS-OXTNEF): fills libytnef's TNEFStruct under libytnef's conventions,
// but reads what libytnef 2.0 stops at: wrong checksums, attributes of length 0 or over 50 MiB,
// subjects, titles and property names over 100 bytes, values over 512 KiB. An attribute that runs
// past the end still ends the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "bytesource.h"
#include "libytnef.h"
#include "readbudget.h"

// libytnef's results that this reader gives too.
constexpr int kTnefRead = 0;
constexpr int kTnefNotTnef = -2; // YTNEF_NOT_TNEF_STREAM
constexpr int kTnefTruncated = -3; // YTNEF_ERROR_READING_DATA
constexpr int kTnefNoKey = -4; // YTNEF_NO_KEY

struct StreamDamage; // readerchoice.h

// Reads the stream into `record`, which TNEFInitialize has prepared. Whatever the result, the record
// holds what was read before the fault; FreeOwnRecord frees it. A stop request, or the budget running
// out (it is then marked exhausted), ends the stream as if it ended there. Each attribute whose
// checksum is wrong is still taken, and added to `checksums` when given. Padding at the end is no
// attribute (NextAttributeHeader).
int ReadTnefStream(TnefSource& source, TNEFStruct& record, const std::stop_token& stop = {},
    ReadBudget* budget = nullptr, std::vector<StreamDamage>* checksums = nullptr);

void FreeOwnRecord(TNEFStruct& record);

// Attribute framing (MS-OXTNEF 2.1.3.3): a level byte, the 32-bit id and the 32-bit length, then the
// value and a 16-bit checksum.
constexpr std::size_t kAttributeHeaderSize = 9;
constexpr std::size_t kChecksumSize = 2;

struct AttributeHeader {
    std::uint32_t id = 0;
    std::uint32_t size = 0;
};

// The signature and key at the start of a stream: kTnefRead, kTnefNotTnef or kTnefNoKey.
int ReadSignatureAndKey(TnefSource& source);
// The next attribute's header; false when its bytes are not all there.
bool ReadAttributeHeader(TnefSource& source, AttributeHeader& header);

// What follows an attribute (or the key), at `offset` bytes from the stream's start.
enum class NextAttribute {
    Header, // an attribute's header, read
    End, // nothing: the stream ends with its last attribute
    Padding, // what mail programs add after a stream when they save it, read to the end: fewer
             // bytes than a header that do not start with a level byte, or NUL, CR, LF and space
             // bytes only, of any length
    CutHeader, // fewer bytes than a header, read, starting with a level byte: a cut attribute
};
// Where padding was last ruled out: a stream of many attributes whose headers look like padding is
// still scanned once, not once per attribute.
struct PaddingProbe {
    std::uint64_t notPaddingAt = 0; // a byte there is none of the padding bytes; 0 for not known
};
NextAttribute NextAttributeHeader(
    TnefSource& source, std::uint64_t offset, AttributeHeader& header, PaddingProbe& probe);
