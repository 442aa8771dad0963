// A conversion run in a fresh folder: writes a fixture stream to a file, runs the engine on it, and
// reads back the output-file list and the produced files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tnefwriter.h"

struct Produced {
    int kind;
    std::string name; // relative to the output folder
    std::uint32_t size;
    bool operator==(const Produced&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Produced& produced);

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the engine on the stream; the list is left for List().
    int Convert(const tnef_fixture::ByteVector& stream, int writeSwitch = 1);
    int Convert(const tnef_fixture::Message& message, int writeSwitch = 1)
    {
        return Convert(message.Bytes(), writeSwitch);
    }

    // The output-file list, newest first.
    std::vector<Produced> List() const;
    // Names of the files in the output folder, sorted.
    std::vector<std::string> FilesOnDisk() const;
    tnef_fixture::ByteVector Read(const std::string& name) const;

    std::string m_base; // holds the input file and the output folder
    std::string m_folder; // the output folder, ending with '/'
};
