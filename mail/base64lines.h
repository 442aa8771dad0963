// A quick decoder for base64 as mail programs write it, that hands anything else back to GMime.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Decodes base64 written as lines of the alphabet, ended by CR LF or LF, with the final group padded
// by "=" or "==" or not at all. Fed the content in pieces of any size. Anything else (another
// character, "=" before the end, a group left short) makes it stop and report failure, and the
// caller decodes the whole content with GMime instead, so that odd input is read exactly as before;
// on well-formed input both give the same bytes.
class Base64Lines {
public:
    // Appends the bytes of `in` to `out`; false once the input is not of the well-formed kind.
    bool Step(std::string_view in, std::vector<std::uint8_t>& out);
    // Whether everything fed was well-formed and ended on a whole group.
    bool Finish() const { return m_ok && m_held == 0; }

private:
    bool Fail()
    {
        m_ok = false;
        return false;
    }

    std::uint32_t m_bits = 0; // the characters of the group being read, 6 bits each
    int m_held = 0; // characters of that group read so far (padding included)
    int m_padding = 0; // "=" read in that group
    bool m_done = false; // a padded group has ended the content: only line ends may follow
    bool m_ok = true;
};
