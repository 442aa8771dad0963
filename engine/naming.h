// How produced files are named and made unique.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class ConversionRun;

// Owns a file that is only read: its close has nothing to report. Produced files are written
// through WriteProducedFile, which checks every step.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Paths of produced files are at most this many bytes.
constexpr std::size_t kMaxPathBytes = 259;

// The path of a produced file: the run's output folder, the name part (UTF-8) with every space,
// '/', '\' and ':' made '_' and every control or bidirectional formatting character made '_' (see
// the rule in naming.cpp), then the tail. The stem is shortened so that the path fits in
// kMaxPathBytes, and " (2)", " (3)", ... is added before the extension when the path is already among
// the run's produced files (ignoring ASCII case) or exists on disk. Empty when no path can be made:
// that is recorded as a failure of the run.
std::string MakeOutputPath(ConversionRun& run, std::string_view namePart, std::string_view tail = {});

// `text` (UTF-8) with each character that a file name must neither hold nor show made '_': the
// controls and the characters that reorder, cut or hide text (the rule in naming.cpp), as
// MakeOutputPath does. Every other character stays.
std::string MaskUnsafeCharacters(std::string_view text);
