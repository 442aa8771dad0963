// Entries of the conversion engine: decode a TNEF file or stream into a run, which writes what it
// carries into the run's output folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes.h"
#include "conversionrun.h"

// Decodes the TNEF file at `path` and writes its bodies, attached files and converted items into the
// run's output folder (which must exist). Converted whatever the file held (a damaged or foreign
// stream gives what could be decoded), or CannotOpen with the errno value when it could not be
// opened or read.
// An input that is not a regular file (a pipe, a device) is read whole first, up to
// kMaxStreamedInputBytes; a longer one is refused (Refused, EFBIG) without being converted.
InputResult ConvertTnefPath(ConversionRun& run, const char* path);

// The most bytes taken from an input that cannot tell its size: 2 GiB, beyond what any real message
// holds and within what the readers' signed 32-bit lengths can address.
constexpr std::uint64_t kMaxStreamedInputBytes = std::uint64_t { 2 } * 1024 * 1024 * 1024;

// The refusal of an input past kMaxStreamedInputBytes, for people.
InputResult StreamedInputTooLarge();

// Decodes a TNEF stream held in memory, as ConvertTnefPath does a file, adding to the run's files,
// so that several streams go into one folder and one run.
void ConvertTnefBytes(ConversionRun& run, ByteSpan bytes);
