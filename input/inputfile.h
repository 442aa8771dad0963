// An input opened once: its descriptor, its size and its first bytes, for every reader to share.
#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "bytes.h"
#include "conversionrun.h"
#include "convert.h"
#include "filedescriptor.h"

// What the copies of inputs that are no regular files may hold in all, over every input of one run
// of a program (several at once with --jobs): an endless source is refused once the allowance is
// spent, whichever input spends it.
class SpoolAllowance {
public:
    explicit SpoolAllowance(std::uint64_t bytes = kMaxStreamedInputBytes)
        : m_left(bytes)
    {
    }
    // Takes `bytes` from what is left; false, taking nothing, when they are not there.
    bool Take(std::uint64_t bytes)
    {
        std::uint64_t left = m_left.load();
        do {
            if (bytes > left) {
                return false;
            }
        } while (!m_left.compare_exchange_weak(left, left - bytes));
        return true;
    }

private:
    std::atomic<std::uint64_t> m_left;
};

class InputFile {
public:
    // A regular file, read from its start by each reader; the readers never open the input again.
    int Descriptor() const { return m_fd.Get(); }
    std::uint64_t Size() const { return m_size; }
    // Up to kHeadBytes of its start: enough for every signature and the first header line.
    ByteSpan Head() const { return ByteSpan(m_head.data(), m_head.size()); }
    // Whether it was copied from a pipe, a device or standard input into an unnamed file.
    bool Spooled() const { return m_spooled; }

    static constexpr std::size_t kHeadBytes = 1024;

private:
    friend InputResult OpenInput(
        const std::string& path, InputFile& input, std::stop_token stop, SpoolAllowance* allowance);

    FileDescriptor m_fd;
    std::uint64_t m_size = 0;
    std::vector<unsigned char> m_head;
    bool m_spooled = false;
};

// Opens `path` ("-" for standard input) with one open and one stat, and reads its head once. A
// folder gives CannotOpen (EISDIR). A pipe, a device or standard input is first copied into an
// unnamed temporary file (in TMPDIR), within `allowance` (null: an allowance of
// kMaxStreamedInputBytes for this input alone), so that readers can go back to its start and an
// endless source ends (Refused, EFBIG); a stop request ends the copy (CannotOpen, ECANCELED).
// Converted when `input` is ready.
InputResult OpenInput(const std::string& path, InputFile& input, std::stop_token stop = {},
    SpoolAllowance* allowance = nullptr);
