// Two conversions at once: each run owns its state, so two runs on two threads give what the same
// runs give one after the other. Run under ThreadSanitizer (ctest -L threads) for the proof.
#include "conversionrun.h"
#include "convertinput.h"
#include "mimewriter.h"
#include "tnefwriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The defaulted == compares status, then every file line and every summary line in order. A change
// in count, order, name or content between two runs makes outcomes unequal.
struct Outcome {
    InputStatus status;
    std::vector<std::string> files; // kind, name, size, message, part, sent name and bytes of each
    std::vector<std::string> summaries; // class, subject, depth, parent, body form of each
    bool operator==(const Outcome&) const = default;
};

std::string ReadFile(const std::string& path)
{
    // An unopenable file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder is made first, because the run writes into it. Readers are compared, and any reader
// mismatch or recorded failure fails the test from whichever thread calls this.
Outcome Convert(const std::string& input, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    RunSettings settings;
    settings.outputFolder = folder;
    settings.compareReaders = true;
    ConversionRun run(std::move(settings));
    Outcome outcome { ConvertInput(run, input).status, {}, {} };
    for (const ProducedFile& file : run.Files()) {
        // Each path has the output folder cut off its front, so runs in different folders such as
        // a1/ and a2-0/ give equal lines. The file's bytes are appended, so contents are compared
        // as well as names and sizes.
        outcome.files.push_back(std::to_string(static_cast<int>(file.kind)) + " "
            + file.path.substr(folder.size()) + " " + std::to_string(file.size) + " "
            + std::to_string(file.message) + " " + file.part + " " + file.sentName + " "
            + ReadFile(file.path));
    }
    // Summaries keep the run's order, so a reordering of messages between two runs also counts as
    // a difference.
    for (const MessageSummary& summary : run.Summaries()) {
        outcome.summaries.push_back(summary.messageClass + " " + summary.subject + " "
            + std::to_string(summary.depth) + " " + std::to_string(summary.parent) + " "
            + std::to_string(static_cast<int>(summary.body.form)));
    }
    EXPECT_EQ(run.Comparison().mismatches, 0) << run.Comparison().first;
    EXPECT_TRUE(run.Failures().empty());
    return outcome;
}

tnef_fixture::ByteVector Text(const std::string& text)
{
    return tnef_fixture::ByteVector(text.begin(), text.end());
}

// A note with a body, files, a contact and a nested message with files of its own.
tnef_fixture::Message Note(const std::string& subject, int files)
{
    // The nested note's own same.txt shares its title with every outer file, so how the run names
    // colliding titles is part of what both runs must agree on.
    tnef_fixture::Message inner;
    inner.Class("IPM.Microsoft Mail.Note").Subject(subject + " inner").RtfBody("{\\rtf1 inner}");
    inner.AddAttachment().Title("same.txt").Data(Text("inner"));
    tnef_fixture::Message contact;
    contact.Class("IPM.Contact").Props().String8(0x3001, subject + " contact");
    tnef_fixture::Message outer;
    outer.Class("IPM.Microsoft Mail.Note").Subject(subject).RtfBody("{\\rtf1 outer}");
    for (int i = 0; i < files; ++i) {
        // The index is appended to the subject, so each file's content differs even though all
        // titles are the same.
        outer.AddAttachment().Title("same.txt").Data(Text(subject + std::to_string(i)));
    }
    // Both nested messages become attachment data, so each run also descends into carried
    // messages.
    outer.AddAttachment().Title("winmail.dat").DataMessage(inner);
    outer.AddAttachment().Title("contact.msg").DataMessage(contact);
    return outer;
}

class ConcurrentRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "twruns.XXXXXX").string();
        // A failed ASSERT in SetUp stops the test before m_base is used. TearDown still runs with
        // an empty base.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_base = pattern + "/";
    }
    // This overload throws on failure, so a folder that cannot be removed surfaces as an error in
    // TearDown.
    void TearDown() override { std::filesystem::remove_all(m_base); }

    std::string m_base;
};

TEST_F(ConcurrentRuns, TwoRunsAtOnceEqualTheSameRunsOneAfterTheOther)
{
    // 200 outer files plus the nested ones make the standalone stream produce more than 200 files.
    const tnef_fixture::ByteVector stream = Note("Stream", 200).Bytes();
    const std::string tnef = m_base + "winmail.dat";
    std::ofstream(tnef, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    using mime_fixture::Leaf;
    const std::string email = m_base + "message.eml";
    // The e-mail carries two TNEF parts, one labelled application/ms-tnef and one labelled
    // vnd.ms-tnef, each a note with 150 files. So its run yields more than 300 files, and both
    // type names are exercised.
    std::ofstream(email, std::ios::binary) << mime_fixture::Write(mime_fixture::Multipart("mixed",
        { mime_fixture::Text("see attached"),
            Leaf(Note("First", 150).Bytes(), "application", "ms-tnef", mime_fixture::Encoding::Base64,
                "winmail.dat"),
            Leaf(Note("Second", 150).Bytes(), "application", "vnd.ms-tnef", mime_fixture::Encoding::Base64,
                "winmail.dat") }));

    // The sequential runs come first and serve as the reference that every concurrent round must
    // match exactly.
    const Outcome tnefAlone = Convert(tnef, m_base + "a1/");
    const Outcome emailAlone = Convert(email, m_base + "b1/");
    ASSERT_EQ(tnefAlone.status, InputStatus::Converted);
    ASSERT_EQ(emailAlone.status, InputStatus::Converted);
    ASSERT_GT(tnefAlone.files.size(), 200u);
    ASSERT_GT(emailAlone.files.size(), 300u);

    // Each round gets fresh folders through the suffix, so neither thread nor any earlier round
    // shares an output folder. Each lambda writes only its own Outcome, and both threads are
    // joined before either result is read.
    for (int round = 0; round < 3; ++round) {
        const std::string suffix = std::to_string(round) + "/";
        Outcome tnefAtOnce;
        Outcome emailAtOnce;
        std::thread first([&] { tnefAtOnce = Convert(tnef, m_base + "a2-" + suffix); });
        std::thread second([&] { emailAtOnce = Convert(email, m_base + "b2-" + suffix); });
        first.join();
        second.join();
        EXPECT_EQ(tnefAtOnce, tnefAlone);
        EXPECT_EQ(emailAtOnce, emailAlone);
    }
}

} // namespace
