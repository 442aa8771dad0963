// Base64 of mail lines, four characters at a time where the line allows it.
#include "base64lines.h"

#include <array>

namespace {

constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> MakeRanks()
{
    std::array<std::uint8_t, 256> ranks {};
    ranks.fill(kInvalid);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        ranks[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return ranks;
}

constexpr std::array<std::uint8_t, 256> kRanks = MakeRanks();

std::uint8_t RankOf(char c)
{
    return kRanks[static_cast<unsigned char>(c)];
}

} // namespace

bool Base64Lines::Step(std::string_view in, std::vector<std::uint8_t>& out)
{
    if (!m_ok) {
        return false;
    }
    // At most three bytes for every four characters, and no more than that is ever written.
    std::array<std::uint8_t, 3 * 1024> buffer;
    std::size_t made = 0;
    std::size_t at = 0;
    while (at < in.size()) {
        if (buffer.size() - made < 3) {
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(made));
            made = 0;
        }
        // A whole group of the alphabet: the common case, most of every line.
        if (m_held == 0 && !m_done && in.size() - at >= 4) {
            const std::uint32_t a = RankOf(in[at]);
            const std::uint32_t b = RankOf(in[at + 1]);
            const std::uint32_t c = RankOf(in[at + 2]);
            const std::uint32_t d = RankOf(in[at + 3]);
            if (((a | b | c | d) & 0x80) == 0) {
                const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
                buffer[made++] = static_cast<std::uint8_t>(group >> 16);
                buffer[made++] = static_cast<std::uint8_t>(group >> 8);
                buffer[made++] = static_cast<std::uint8_t>(group);
                at += 4;
                continue;
            }
        }
        const char c = in[at++];
        if (c == '\n' || c == '\r') {
            continue;
        }
        const std::uint8_t rank = RankOf(c);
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
            buffer[made++] = group[i];
        }
        m_done = m_padding > 0;
        m_held = 0;
        m_padding = 0;
        m_bits = 0;
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(made));
    return true;
}
