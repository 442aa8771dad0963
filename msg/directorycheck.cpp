// Measuring a compound file's directory tree: header, DIFAT, FAT and directory chain (MS-CFB 2.2-2.6).
#include "directorycheck.h"

#include <vector>

#include "bytes.h"

namespace {

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint8_t kStorage = 1;
constexpr std::uint8_t kRoot = 5;

struct Entry {
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    std::uint8_t type = 0;
};

class Directory {
public:
    Directory(std::uint64_t fileSize, const ReadAt& read)
        : m_fileSize(fileSize)
        , m_read(read)
    {
    }

    bool Load()
    {
        unsigned char header[kHeaderSize];
        if (!m_read(0, header, sizeof header)) {
            return false;
        }
        const ByteSpan bytes(header, sizeof header);
        const std::uint16_t shift = *ReadU16(bytes, 0x1E);
        if (shift != 9 && shift != 12) {
            return false;
        }
        m_sectorSize = std::uint64_t { 1 } << shift;
        m_sectors = m_fileSize > m_sectorSize ? (m_fileSize - m_sectorSize) / m_sectorSize + 1 : 0;
        if (!LoadDifat(bytes)) {
            return false;
        }
        return LoadEntries(*ReadU32(bytes, 0x30));
    }

    DirectoryCheck Measure() const
    {
        if (m_entries.empty()) {
            return DirectoryCheck::Unreadable;
        }
        // Depth-first over child and sibling links, each entry once, as libgsf recurses.
        std::vector<bool> seen(m_entries.size());
        struct Step {
            std::uint32_t entry;
            int depth;
            std::size_t storage; // index of the storage whose children this entry is among
        };
        std::vector<std::uint64_t> children(m_entries.size());
        std::vector<Step> stack { { 0, 1, 0 } };
        seen[0] = true;
        std::uint64_t work = 0;
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            if (step.depth > kMaxDirectoryDepth) {
                return DirectoryCheck::TooDeep;
            }
            const Entry& entry = m_entries[step.entry];
            if (step.entry != 0) {
                // k children cost about k*k/2 comparisons in all: each new one adds 2k - 1.
                std::uint64_t& count = children[step.storage];
                work += 2 * count + 1;
                ++count;
                if (work > kMaxSortingWork) {
                    return DirectoryCheck::TooLarge;
                }
            }
            const bool storage = entry.type == kStorage || entry.type == kRoot;
            for (const auto& [next, parent] :
                { std::pair { entry.left, step.storage }, std::pair { entry.right, step.storage },
                    std::pair { storage ? entry.child : kNoStream, std::size_t { step.entry } } }) {
                if (next < m_entries.size() && !seen[next]) {
                    seen[next] = true;
                    stack.push_back({ next, step.depth + 1, parent });
                }
            }
        }
        return DirectoryCheck::Sound;
    }

private:
    bool ReadSector(std::uint32_t sector, std::uint64_t offset, void* buffer, std::size_t size) const
    {
        return sector < m_sectors
            && m_read((sector + std::uint64_t { 1 }) * m_sectorSize + offset, buffer, size);
    }

    // The sectors of the FAT: the header's 109, then the DIFAT chain's, each sector once.
    bool LoadDifat(ByteSpan header)
    {
        const std::uint64_t perSector = m_sectorSize / 4;
        for (std::size_t i = 0; i < kHeaderDifatEntries; ++i) {
            const std::uint32_t sector = *ReadU32(header, 0x4C + 4 * i);
            if (sector <= kMaxRegularSector) {
                m_fat.push_back(sector);
            }
        }
        std::vector<bool> seen(m_sectors);
        std::vector<unsigned char> block(m_sectorSize);
        for (std::uint32_t sector = *ReadU32(header, 0x44);
             sector <= kMaxRegularSector && sector < m_sectors && !seen[sector];) {
            seen[sector] = true;
            if (!ReadSector(sector, 0, block.data(), block.size())) {
                return false;
            }
            const ByteSpan bytes(block);
            for (std::uint64_t i = 0; i + 1 < perSector; ++i) {
                const std::uint32_t fat = *ReadU32(bytes, 4 * i);
                if (fat <= kMaxRegularSector && m_fat.size() < m_sectors) {
                    m_fat.push_back(fat);
                }
            }
            sector = *ReadU32(bytes, 4 * (perSector - 1));
        }
        return true;
    }

    bool NextSector(std::uint32_t sector, std::uint32_t& next) const
    {
        const std::uint64_t perSector = m_sectorSize / 4;
        const std::uint64_t index = sector / perSector;
        unsigned char bytes[4];
        if (index >= m_fat.size()
            || !ReadSector(m_fat[index], 4 * (sector % perSector), bytes, sizeof bytes)) {
            return false;
        }
        next = *ReadU32(ByteSpan(bytes, sizeof bytes));
        return true;
    }

    bool LoadEntries(std::uint32_t first)
    {
        std::vector<bool> seen(m_sectors);
        std::vector<unsigned char> block(m_sectorSize);
        for (std::uint32_t sector = first;
             sector <= kMaxRegularSector && sector < m_sectors && !seen[sector];) {
            seen[sector] = true;
            if (!ReadSector(sector, 0, block.data(), block.size())) {
                break;
            }
            const ByteSpan bytes(block);
            for (std::size_t offset = 0; offset + kEntrySize <= bytes.size(); offset += kEntrySize) {
                Entry entry;
                entry.type = bytes[offset + 0x42];
                entry.left = *ReadU32(bytes, offset + 0x44);
                entry.right = *ReadU32(bytes, offset + 0x48);
                entry.child = *ReadU32(bytes, offset + 0x4C);
                m_entries.push_back(entry);
            }
            if (!NextSector(sector, sector)) {
                break;
            }
        }
        return !m_entries.empty();
    }

    std::uint64_t m_fileSize;
    const ReadAt& m_read;
    std::uint64_t m_sectorSize = 512;
    std::uint64_t m_sectors = 0;
    std::vector<std::uint32_t> m_fat;
    std::vector<Entry> m_entries;
};

} // namespace

DirectoryCheck CheckDirectory(std::uint64_t fileSize, const ReadAt& read)
{
    Directory directory(fileSize, read);
    if (!directory.Load()) {
        return DirectoryCheck::Unreadable;
    }
    return directory.Measure();
}
