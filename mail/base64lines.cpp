// Base64 of mail lines, four characters at a time where the line allows it.
#include "base64lines.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint8_t kInvalid = 0xff;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::uint8_t, 256> MakeRanks()
{
    std::array<std::uint8_t, 256> ranks {};
    ranks.fill(kInvalid);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        ranks[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return ranks;
}

constexpr std::array<std::uint8_t, 256> kRanks = MakeRanks();

// The rank of a character already shifted to its place in a group of four (the first character's
// six bits highest), or kNotInGroup for one outside the alphabet: a group is four look-ups joined.
constexpr std::uint32_t kNotInGroup = 0x01000000;

constexpr std::array<std::uint32_t, 256> MakePlaced(int shift)
{
    std::array<std::uint32_t, 256> placed {};
    for (std::size_t c = 0; c < placed.size(); ++c) {
        placed[c] = kRanks[c] == kInvalid ? kNotInGroup : std::uint32_t { kRanks[c] } << shift;
    }
    return placed;
}

constexpr std::array<std::uint32_t, 256> kFirst = MakePlaced(18);
constexpr std::array<std::uint32_t, 256> kSecond = MakePlaced(12);
constexpr std::array<std::uint32_t, 256> kThird = MakePlaced(6);
constexpr std::array<std::uint32_t, 256> kFourth = MakePlaced(0);

} // namespace

bool Base64Lines::Step(std::string_view in, std::vector<std::uint8_t>& out)
{
    if (!m_ok) {
        return false;
    }
    // Three bytes for every four characters, and a group begun in an earlier piece may end in this
    // one: the most this piece can make, and room for the fourth byte of the last store.
    const std::size_t start = out.size();
    out.resize(start + in.size() / 4 * 3 + 4);
    std::uint8_t* const first = out.data() + start;
    std::uint8_t* target = first;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* const end = at + in.size();
    while (at < end) {
        // Whole groups of the alphabet: the common case, most of every line.
        if (m_held == 0 && !m_done) {
            while (end - at >= 4) {
                const std::uint32_t group = kFirst[at[0]] | kSecond[at[1]] | kThird[at[2]] | kFourth[at[3]];
                if (group >= kNotInGroup) {
                    break;
                }
                // The three bytes in one store of four, big-endian; the fourth is overwritten next.
                std::uint32_t bytes = group << 8;
                if constexpr (std::endian::native == std::endian::little) {
                    bytes = __builtin_bswap32(bytes);
                }
                std::memcpy(target, &bytes, sizeof bytes);
                target += 3;
                at += 4;
            }
            if (at == end) {
                break;
            }
        }
        const unsigned char c = *at++;
        if (c == '\n' || c == '\r') {
            continue;
        }
        const std::uint8_t rank = kRanks[c];
        if (m_done || (rank == kInvalid && c != '=')) {
            return Fail();
        }
        if (c == '=') {
            // Padding stands only for the last one or two characters of the last group.
            if (m_held < 2) {
                return Fail();
            }
            ++m_padding;
        } else if (m_padding > 0) {
            return Fail();
        }
        m_bits = m_bits << 6 | (c == '=' ? 0u : rank);
        if (++m_held < 4) {
            continue;
        }
        const std::uint8_t group[3] = { static_cast<std::uint8_t>(m_bits >> 16),
            static_cast<std::uint8_t>(m_bits >> 8), static_cast<std::uint8_t>(m_bits) };
        for (int i = 0; i < 3 - m_padding; ++i) {
            *target++ = group[i];
        }
        m_done = m_padding > 0;
        m_held = 0;
        m_padding = 0;
        m_bits = 0;
    }
    out.resize(start + static_cast<std::size_t>(target - first));
    return true;
}
