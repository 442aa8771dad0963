/*
 * Runs each test in its own temporary folder, with the input file in the base folder and the
 * output folder beneath it. Convert writes the stream to input.tnef and runs a new ConversionRun
 * made from a copy of m_settings, with folder, write switch and reader comparison filled in. List
 * and FileMessages then read that run's files, newest first. The previous run's reader comparison
 * is checked when it is replaced and again in TearDown, before the run is dropped and the base
 * folder removed.
 */
#include "conversionfixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "tnefinput.h"

std::ostream& operator<<(std::ostream& out, const Produced& produced)
{
    return out << "{" << produced.kind << ", \"" << produced.name << "\", " << produced.size << "}";
}

void ConversionTest::SetUp()
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the string must stay writable; a failure
    // ends SetUp through the assertion.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_base = pattern + "/";
    m_folder = m_base + "out/";
    std::filesystem::create_directory(m_folder);
}

void ConversionTest::TearDown()
{
    CheckComparison();
    // The run is released before ReleaseOutputFiles and before its folder is deleted.
    m_run.reset();
    ReleaseOutputFiles();
    std::filesystem::remove_all(m_base);
}

void ConversionTest::CheckComparison()
{
    EXPECT_EQ(m_run->Comparison().mismatches, 0) << m_run->Comparison().first;
}

int ConversionTest::Convert(const tnef_fixture::ByteVector& stream, int writeSwitch)
{
    // Checked here because the assignment below replaces the run whose comparison would otherwise
    // go unchecked.
    CheckComparison();
    const std::string input = m_base + "input.tnef";
    tnef_fixture::WriteFile(input, stream);
    RunSettings settings = m_settings;
    settings.outputFolder = m_folder;
    // Any switch other than 1, not just 0, turns writing off.
    settings.writeFiles = writeSwitch == 1;
    settings.compareReaders = true;
    m_run = std::make_unique<ConversionRun>(std::move(settings));
    return ConvertTnefFileAt(*m_run, input) ? 0 : -1;
}

std::vector<Produced> ConversionTest::List() const
{
    std::vector<Produced> list;
    const std::vector<ProducedFile>& files = m_run->Files();
    // Walking in reverse gives newest first.
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        const std::string& path = file->path;
        EXPECT_EQ(path.substr(0, m_folder.size()), m_folder) << "outside the output folder: " << path;
        // std::min keeps substr from throwing out_of_range when a path is shorter than the folder;
        // the EXPECT above has already failed in that case.
        list.push_back({ static_cast<int>(file->kind), path.substr(std::min(path.size(), m_folder.size())),
            static_cast<std::uint32_t>(file->size) });
    }
    return list;
}

std::vector<int> ConversionTest::FileMessages() const
{
    std::vector<int> messages;
    const std::vector<ProducedFile>& files = m_run->Files();
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        messages.push_back(file->message);
    }
    return messages;
}

std::vector<std::string> ConversionTest::FilesOnDisk() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

tnef_fixture::ByteVector ConversionTest::Read(const std::string& name) const
{
    return tnef_fixture::FileBytes(m_folder + name);
}
