// Measuring a compound file's directory tree: header, DIFAT, FAT and directory chain (MS-CFB 2.2-2.6).
#include "directorycheck.h"

#include <vector>

#include "bytes.h"

namespace {

// The header always takes 512 bytes, but sector n starts at (n + 1) times the sector size, so with
// 4096-byte sectors the rest of the first slot is skipped.
constexpr std::size_t kHeaderSize = 512;
// 109 four-byte entries starting at 0x4C end exactly at 0x200, the header's end.
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kEntrySize = 128;
// Numbers above this are markers rather than sectors, so every chain walk below stops on them.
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

// Load must succeed before Measure; the FAT is not kept in memory, and each chain step reads its
// entry from the file.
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
        // The shift gives sectors of 512 bytes (9) or 4096 bytes (12); any other value makes the
        // header unreadable.
        if (shift != 9 && shift != 12) {
            return false;
        }
        m_sectorSize = std::uint64_t { 1 } << shift;
        // Counts the sectors after the header, a partly present last one included: a 5000-byte
        // file with 512-byte sectors gives (4488 / 512) + 1 = 9.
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
        // The walk libgsf makes, one frame per call of its recursion: an entry is marked when it is
        // visited, then its left sibling, its right sibling and (for a storage) its first child are
        // visited in that order. The depth here is the depth of libgsf's stack.
        struct Frame {
            std::uint32_t entry;
            std::size_t storage; // the storage whose children this entry is among
            int next = 0; // the link to follow next: left, right, child, then done
        };
        // Each entry is visited at most once, so sibling or child links that loop back end the
        // walk instead of spinning.
        std::vector<bool> seen(m_entries.size());
        // Indexed by the storage's entry number: the count of children met so far under that
        // storage.
        std::vector<std::uint64_t> children(m_entries.size());
        std::vector<Frame> stack;
        std::uint64_t work = 0;
        const auto visit = [&](std::uint32_t entry, std::size_t storage) {
            // Links out of range or already seen are skipped, not failed, the way libgsf skips
            // them.
            if (entry >= m_entries.size() || seen[entry]) {
                return DirectoryCheck::Sound;
            }
            // The depth is checked before the push, so the stack never grows past
            // kMaxDirectoryDepth frames.
            if (stack.size() >= static_cast<std::size_t>(kMaxDirectoryDepth)) {
                return DirectoryCheck::TooDeep;
            }
            seen[entry] = true;
            if (entry != 0) {
                // k children cost about k*k/2 comparisons in all: each new one adds 2k - 1.
                std::uint64_t& count = children[storage];
                // Three children of one storage cost 1 + 3 + 5 = 9 in all, which is 3 * 3.
                work += 2 * count + 1;
                ++count;
                if (work > kMaxSortingWork) {
                    return DirectoryCheck::TooLarge;
                }
            }
            stack.push_back({ entry, storage });
            return DirectoryCheck::Sound;
        };
        // The root, entry 0, counts as its own storage and is not charged as a child.
        if (const DirectoryCheck root = visit(0, 0); root != DirectoryCheck::Sound) {
            return root;
        }
        while (!stack.empty()) {
            // The frame is read and advanced before visit, because visit's push may move the
            // stack's storage.
            Frame& frame = stack.back();
            const Entry& entry = m_entries[frame.entry];
            const bool storage = entry.type == kStorage || entry.type == kRoot;
            std::uint32_t next = kNoStream;
            std::size_t parent = frame.storage;
            switch (frame.next++) {
            case 0:
                next = entry.left;
                break;
            case 1:
                next = entry.right;
                break;
            case 2:
                next = storage ? entry.child : kNoStream;
                // A child belongs to this entry, while its left and right siblings stay in the
                // storage of the frame.
                parent = frame.entry;
                break;
            default:
                stack.pop_back();
                continue;
            }
            if (const DirectoryCheck check = visit(next, parent); check != DirectoryCheck::Sound) {
                return check;
            }
        }
        return DirectoryCheck::Sound;
    }

private:
    bool ReadSector(std::uint32_t sector, std::uint64_t offset, void* buffer, std::size_t size) const
    {
        // The index is widened before the add, so the last regular sector does not wrap.
        return sector < m_sectors
            && m_read((sector + std::uint64_t { 1 }) * m_sectorSize + offset, buffer, size);
    }

    // The sectors of the FAT: the header's 109, then the DIFAT chain's, each sector once.
    bool LoadDifat(ByteSpan header)
    {
        // 512-byte sectors give 128 entries per sector; in a DIFAT sector the last of them links
        // to the next DIFAT sector.
        const std::uint64_t perSector = m_sectorSize / 4;
        for (std::size_t i = 0; i < kHeaderDifatEntries; ++i) {
            const std::uint32_t sector = *ReadU32(header, 0x4C + 4 * i);
            if (sector <= kMaxRegularSector) {
                m_fat.push_back(sector);
            }
        }
        // Marks DIFAT sectors already read, so a chain that loops ends.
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
                // No more FAT sectors are kept than the file has sectors.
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
        // With 512-byte sectors, sector 300's entry is in FAT sector 2, at byte 4 * 44 = 176.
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
                // A failed read keeps the entries already gathered; only an empty directory fails
                // Load.
                break;
            }
            const ByteSpan bytes(block);
            // A directory sector holds four entries of 128 bytes (32 in a 4096-byte sector),
            // whatever their type.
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
    // Held by reference: the reader must outlive the Directory, as it does inside CheckDirectory.
    const ReadAt& m_read;
    std::uint64_t m_sectorSize = 512;
    std::uint64_t m_sectors = 0;
    std::vector<std::uint32_t> m_fat;
    std::vector<Entry> m_entries;
};

} // namespace

// Unreadable when the header, the DIFAT chain or every directory sector cannot be read; otherwise
// the result of the measured walk.
DirectoryCheck CheckDirectory(std::uint64_t fileSize, const ReadAt& read)
{
    Directory directory(fileSize, read);
    if (!directory.Load()) {
        return DirectoryCheck::Unreadable;
    }
    return directory.Measure();
}
