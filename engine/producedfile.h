// Writing a produced file whole or not at all, and listing it only when it was written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Moves bytes to an open file with the contract of write(2): the count written, or -1 and errno.
using ByteWriter = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

// Tests: every produced file is written through `writer` (to simulate a full disk); an empty one
// restores write(2).
void SetByteWriterForTesting(ByteWriter writer);

// Creates `path` (never following a link nor replacing a file), writes `bytes` to it and closes it,
// every step checked. Written: the path is registered with `size` and `kind`. Any failure: what was
// created is removed, nothing is registered, the failure is recorded in g_outputFailures. Returns
// whether the file was written.
bool WriteProducedFile(const std::string& path, std::string_view bytes, std::uint32_t size, int kind);

// A converted file (vCard, event, to-do), named by MakeOutputPath from `namePart` and `tail` and
// listed with size 0. When the run writes files, `writeText` writes its text into memory first, so
// that the file is then written whole by WriteProducedFile; otherwise it is only listed.
void WriteConvertedFile(
    std::string_view namePart, std::string_view tail, const std::function<void(std::FILE*)>& writeText);
