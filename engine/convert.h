// Entries of the conversion engine: decode a TNEF file or stream into a run, which writes what it
// carries into the run's output folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes.h"
#include "conversionrun.h"

// Decodes the TNEF stream of the regular file open at `fd` (read from its start; the descriptor
// stays the caller's) and writes its bodies, attached files and converted items into the run's
// output folder (which must exist). Whatever the file held, the record holds what could be decoded:
// a damaged or foreign stream gives what could be read. CannotOpen only when the file cannot be
// read at all.
InputResult ConvertTnefInput(ConversionRun& run, int fd, std::uint64_t size);

// The most bytes taken from an input that cannot tell its size: 2 GiB, beyond what any real message
// holds and within what the readers' signed 32-bit lengths can address.
constexpr std::uint64_t kMaxStreamedInputBytes = std::uint64_t { 2 } * 1024 * 1024 * 1024;

// Decodes a TNEF stream held in memory, as ConvertTnefInput does a file, adding to the run's files,
// so that several streams go into one folder and one run.
void ConvertTnefBytes(ConversionRun& run, ByteSpan bytes);
