// Writing a produced file whole or not at all, and listing it only when it was written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "conversionrun.h"

// Creates `path` (never following a link nor replacing a file), writes `bytes` to it and closes it,
// every step checked, through the run's byte writer. Written: the path is registered with `size`,
// `kind` and the name the sender gave. Any failure: what was created is removed, nothing is
// registered, the failure is recorded in the run. Returns whether the file was written. When the
// run's settings say that files of this kind are only listed, nothing is written and the path is
// registered with the same facts (size, bytes written, content type), returning true.
bool WriteProducedFile(ConversionRun& run, const std::string& path, std::string_view bytes,
    std::uint64_t size, ProducedKind kind, std::string sentName = {});

// A converted file (vCard, event, to-do), named by MakeOutputPath from `namePart` and `tail` and
// listed with size 0. `writeText` writes its text into memory first, so that the file is then
// written whole (or listed) by WriteProducedFile.
void WriteConvertedFile(ConversionRun& run, std::string_view namePart, std::string_view tail,
    const std::function<void(std::FILE*)>& writeText);
