// How produced files are named and made unique.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// Owns a file that is only read: its close has nothing to report. Produced files are written
// through WriteProducedFile, which checks every step.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The path of a produced file: the run's output folder, the name part (UTF-8) with every space,
// '/', '\' and ':' made '_' and every control or bidirectional formatting character made '_' (see
// the rule in naming.cpp), then the tail. The stem is shortened so that the path fits in 259
// bytes, and " (2)", " (3)", ... is added before the extension when the path is already in this
// run's output-file list (ignoring ASCII case) or exists on disk. Empty when no path fits.
std::string MakeOutputPath(std::string_view namePart, std::string_view tail = {});
