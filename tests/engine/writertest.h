// Shared by the writer tests: runs fixture streams through the conversion run and reads back what it
// produced.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tnefrecord.h"
#include "tnefwriter.h"
#include "libytnef.h"

namespace writer_test {

// A stream decoded as the conversion run decodes it, freed when done.
class ParsedMessage {
public:
    explicit ParsedMessage(const tnef_fixture::Message& message);
    TNEFStruct& Record() { return m_record.Get().Fields(); }

private:
    std::vector<std::uint8_t> m_bytes; // the record points into these
    TnefRecord m_record;
};

// A fresh folder under the system temporary area, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; } // ends with '/'

private:
    std::string m_path;
};

struct ListedFile {
    int kind;
    std::string path;
    std::uint32_t size;
};

struct Conversion {
    int result = 0;
    std::vector<ListedFile> files; // the output-file list, oldest first
    std::string folder; // the output folder, ending with '/'
};

// Writes the stream into a file of its own and converts it into a fresh output folder owned by
// `output`. The output-file list is copied and released.
Conversion Convert(const tnef_fixture::Message& message, const TempFolder& output, int writeSwitch = 1);

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// The lines of a text in which every line ends with a single "\n": each without its line feed.
// A text that breaks this (a "\r", a missing last line feed) fails the calling test.
std::vector<std::string> SplitLines(const std::string& text);

// What a helper writes to a file, as bytes.
std::string CaptureOutput(const std::function<void(std::FILE*)>& write);

// A file time from a UTC date and time.
std::uint64_t FileTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace writer_test
