// How produced files are named, made unique and created.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The path of a produced file: the run's output folder, the name part (UTF-8) with every space,
// '/', '\' and ':' made '_', then the tail. The stem is shortened so that the path fits in 259
// bytes, and " (2)", " (3)", ... is added before the extension when the path is already in this
// run's output-file list (ignoring ASCII case) or exists on disk. Empty when no path fits.
std::string MakeOutputPath(std::string_view namePart, std::string_view tail = {});

// Creates a produced file for writing; never follows a link nor replaces an existing file.
// Null when the file cannot be created.
FilePtr CreateOutputFile(const std::string& path);

// A converted file (vCard, event, to-do): named as above, registered with size 0 as a listed file,
// and created only when the run writes files. Null when there is nothing to write.
FilePtr CreateConvertedFile(std::string_view namePart, std::string_view tail);
