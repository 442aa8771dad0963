// Splits RTF bytes into groups, control words, control symbols, text runs and binary data (RTF 1.9.1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtf {

// HexByte is an \'hh escape: its byte is the parameter.
enum class TokenKind { End, GroupStart, GroupEnd, ControlWord, ControlSymbol, HexByte, Text, Binary };

struct Token {
    TokenKind kind = TokenKind::End;
    // Control word name (letters only), the symbol character, the text run or the binary bytes.
    std::string_view text;
    bool hasParameter = false;
    std::int32_t parameter = 0;
    // A control word whose name or parameter ran past the limits below, or a \bin cut short.
    bool damaged = false;
};

// Longest control word name kept; longer names are consumed whole and never match a known word.
inline constexpr std::size_t kMaxControlWordLength = 32;
// Parameters are clamped to this magnitude, however many digits follow.
inline constexpr std::int32_t kMaxParameter = 2147483647;

class Tokenizer {
public:
    explicit Tokenizer(std::string_view input)
        : m_input(input)
    {
    }

    Token Next();
    std::size_t Offset() const { return m_pos; }

private:
    Token ReadControl();
    Token ReadBinary(std::int32_t count);
    Token ReadHexByte();

    std::string_view m_input;
    std::size_t m_pos = 0;
};

// The value of a hexadecimal digit, or -1.
int HexDigitValue(char c);

} // namespace rtf
