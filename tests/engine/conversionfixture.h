// A conversion run in a fresh folder: writes a fixture stream to a file, runs the engine on it, and
// reads back the run's files and the produced files. Every stream that libytnef reads whole is read
// by the engine's reader too, and the two must agree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversionrun.h"
#include "outputfiles.h"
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

    // Runs the engine on the stream in a new run made from m_settings; 0 when the input was converted,
    // -1 when not. The run is left for List() and Run().
    int Convert(const tnef_fixture::ByteVector& stream, int writeSwitch = 1);
    int Convert(const tnef_fixture::Message& message, int writeSwitch = 1)
    {
        return Convert(message.Bytes(), writeSwitch);
    }

    // The run's files, newest first.
    std::vector<Produced> List() const;
    ConversionRun& Run() { return *m_run; }
    // Which message each of the run's files came from, newest first.
    std::vector<int> FileMessages() const;
    // Names of the files in the output folder, sorted.
    std::vector<std::string> FilesOnDisk() const;
    tnef_fixture::ByteVector Read(const std::string& name) const;

    std::string m_base; // holds the input file and the output folder
    std::string m_folder; // the output folder, ending with '/'
    RunSettings m_settings; // of the next run: its stop token and byte writer (folder and switch are set)
    std::unique_ptr<ConversionRun> m_run = std::make_unique<ConversionRun>();

private:
    void CheckComparison();
};
