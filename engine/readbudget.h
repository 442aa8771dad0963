// The bookkeeping a reader may spend on one input: every property, value and attachment record it
// decodes costs memory beyond its bytes, so a stream of millions of tiny items could otherwise take
// twenty times its size. Nested streams of the input draw on the same budget.
#pragma once

#include <cstdint>

struct ReadBudget {
    // Room for some 32,000 attachments of a dozen properties each, far beyond real mail.
    static constexpr std::uint64_t kBytes = 64u * 1024 * 1024;
    // What a reader allocates per item besides the value's bytes (allocator overhead included).
    static constexpr std::uint64_t kPerProperty = 80;
    static constexpr std::uint64_t kPerValue = 48;
    static constexpr std::uint64_t kPerAttachment = 512;

    std::uint64_t left = kBytes;
    bool exhausted = false;

    // Takes `cost`; false, and exhausted from then on, when it is not there.
    bool Take(std::uint64_t cost)
    {
        if (exhausted || cost > left) {
            exhausted = true;
            return false;
        }
        left -= cost;
        return true;
    }
};
