// Compound-file directories crafted byte by byte, as libgsf would walk them: the check refuses what
// would overflow libgsf's stack (or take it quadratic time) before libgsf sees it, and a reader's
// thread has the stack for what it lets through.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "conversionrun.h"
#include "convertinput.h"
#include "directorycheck.h"
#include "readerthread.h"

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::size_t kSector = 512;

void Put32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

void Put16(std::vector<unsigned char>& bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<unsigned char>(value);
    bytes[offset + 1] = static_cast<unsigned char>(value >> 8);
}

struct Links {
    std::uint32_t left = kFree;
    std::uint32_t child = kFree;
};

// A version 3 compound file of `count` directory entries: the root, whose child is entry 1, and
// storages linked as `links` says.
std::vector<unsigned char> Directory(std::uint32_t count, const std::function<Links(std::uint32_t)>& links)
{
    const std::size_t directorySectors = (count + 3) / 4;
    const std::size_t fatSectors = (directorySectors + 126) / 127;
    std::vector<unsigned char> bytes(kSector * (1 + fatSectors + directorySectors), 0);
    static constexpr unsigned char kSignature[] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::memcpy(bytes.data(), kSignature, sizeof kSignature);
    Put16(bytes, 0x18, 0x3E);
    Put16(bytes, 0x1A, 3);
    Put16(bytes, 0x1C, 0xFFFE);
    Put16(bytes, 0x1E, 9);
    Put16(bytes, 0x20, 6);
    Put32(bytes, 0x2C, static_cast<std::uint32_t>(fatSectors));
    Put32(bytes, 0x30, static_cast<std::uint32_t>(fatSectors));
    Put32(bytes, 0x38, 0x1000);
    Put32(bytes, 0x3C, kEndOfChain);
    Put32(bytes, 0x44, kEndOfChain);
    for (std::size_t i = 0; i < 109; ++i) {
        Put32(bytes, 0x4C + 4 * i, i < fatSectors ? static_cast<std::uint32_t>(i) : kFree);
    }
    const std::size_t sectors = fatSectors + directorySectors;
    for (std::size_t sector = 0; sector < fatSectors * 128; ++sector) {
        std::uint32_t next = kFree;
        if (sector < fatSectors) {
            next = kFatSector;
        } else if (sector < sectors) {
            next = sector + 1 < sectors ? static_cast<std::uint32_t>(sector + 1) : kEndOfChain;
        }
        Put32(bytes, kSector + 4 * sector, next);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = kSector * (1 + fatSectors) + 128 * std::size_t { i };
        const std::u16string name = i == 0 ? u"Root Entry" : u"s" + std::u16string(1, u'A' + i % 26);
        for (std::size_t c = 0; c < name.size(); ++c) {
            Put16(bytes, at + 2 * c, name[c]);
        }
        Put16(bytes, at + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
        bytes[at + 0x42] = i == 0 ? 5 : 1;
        bytes[at + 0x43] = 1;
        const Links link = i == 0 ? Links { kFree, 1 } : links(i);
        Put32(bytes, at + 0x44, link.left < count ? link.left : kFree);
        Put32(bytes, at + 0x48, kFree);
        Put32(bytes, at + 0x4C, link.child < count ? link.child : kFree);
        Put32(bytes, at + 0x74, kEndOfChain);
    }
    return bytes;
}

TEST(DirectoryCheck, RefusesWhatLibgsfWouldRecurseOnTooDeeply)
{
    // One chain of left-sibling links: every entry is a child of the root, which libgsf sorts in
    // quadratic time; child links further on let a walk that takes them first see short pieces only.
    const auto siblings = [](std::uint32_t reach) {
        return [reach](std::uint32_t i) { return Links { i + 1, i + reach }; };
    };
    // A chain that takes a left link, then a child link, and so on: no storage has more than two
    // children, but libgsf's recursion is as deep as the chain; child links three on are shortcuts
    // for a walk that takes them first.
    const auto alternating = [](std::uint32_t i) {
        return i % 2 == 1 ? Links { i + 1, i + 3 } : Links { kFree, i + 1 };
    };
    const struct {
        const char* name;
        std::uint32_t count;
        std::function<Links(std::uint32_t)> links;
        DirectoryCheck check;
        InputStatus status;
    } cases[] = {
        { "a short sibling chain", 100, siblings(30), DirectoryCheck::Sound, InputStatus::NotTnef },
        { "a short alternating chain", 100, alternating, DirectoryCheck::Sound, InputStatus::NotTnef },
        { "40,000 siblings, child links 1,000 on", 40000, siblings(1000), DirectoryCheck::TooLarge,
            InputStatus::DamagedItem },
        // Within the depth allowed: libgsf recurses 16,300 deep on the reader's thread.
        { "an alternating chain 16,300 long", 16300, alternating, DirectoryCheck::Sound,
            InputStatus::NotTnef },
        { "an alternating chain 60,000 long", 60000, alternating, DirectoryCheck::TooDeep,
            InputStatus::DamagedItem },
    };
    // A folder of this test's own: other runs of the tests may use the same temporary area at once.
    std::string folder = testing::TempDir() + "directorycheck-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    folder += '/';
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = Directory(c.count, c.links);
        EXPECT_EQ(CheckDirectory(bytes.size(),
                      [&bytes](std::uint64_t offset, void* buffer, std::size_t size) {
                          if (offset > bytes.size() || bytes.size() - offset < size) {
                              return false;
                          }
                          std::memcpy(buffer, bytes.data() + offset, size);
                          return true;
                      }),
            c.check)
            << c.name;
        // Through the front door, as a user opens it: refused as damaged, never a crash.
        const std::string path = folder + "item.msg";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        RunSettings settings;
        settings.outputFolder = folder;
        settings.writeFiles = false;
        settings.writeBodies = false;
        ConversionRun run(std::move(settings));
        InputStatus status = InputStatus::Converted;
        ReaderThread([&] { status = ConvertInput(run, path).status; });
        EXPECT_EQ(status, c.status) << c.name;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
