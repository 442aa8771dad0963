#include "conversionfixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "convert.h"
#include "tnefrecord.h"

std::ostream& operator<<(std::ostream& out, const Produced& produced)
{
    return out << "{" << produced.kind << ", \"" << produced.name << "\", " << produced.size << "}";
}

void ConversionTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_base = pattern + "/";
    m_folder = m_base + "out/";
    std::filesystem::create_directory(m_folder);
    // Every stream of these tests that libytnef reads whole is read by the engine's reader too.
    g_compareReaders = true;
    g_readerMismatches = 0;
}

void ConversionTest::TearDown()
{
    EXPECT_EQ(g_readerMismatches, 0) << g_firstReaderMismatch;
    g_compareReaders = false;
    ReleaseOutputFiles();
    std::filesystem::remove_all(m_base);
}

int ConversionTest::Convert(const tnef_fixture::ByteVector& stream, int writeSwitch)
{
    const std::string input = m_base + "input.tnef";
    tnef_fixture::WriteFile(input, stream);
    return ConvertTnefFile(input.c_str(), writeSwitch, m_folder.c_str());
}

std::vector<Produced> ConversionTest::List() const
{
    std::vector<Produced> list;
    for (const OutputFileEntry* entry = g_outputFiles; entry; entry = entry->next) {
        std::string path = entry->path;
        EXPECT_EQ(path.substr(0, m_folder.size()), m_folder) << "outside the output folder: " << path;
        list.push_back({ entry->kind, path.substr(std::min(path.size(), m_folder.size())), entry->size });
    }
    return list;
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
