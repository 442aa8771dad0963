// Splits RTF bytes into tokens; every read checks the bytes are there first.
#include "tokenizer.h"

namespace rtf {

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

Token MakeToken(TokenKind kind)
{
    Token token;
    token.kind = kind;
    return token;
}

// Text runs stop before these so that each becomes its own token; CR and LF are then skipped by
// Next rather than kept as text.
bool EndsTextRun(char c)
{
    return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n';
}

} // namespace

// Both letter cases count: 'b' and 'B' both give 11.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

Token Tokenizer::Next()
{
    // Loops only to skip CR and LF; at the end of the input the default token, End and not
    // damaged, is returned.
    while (m_pos < m_input.size()) {
        const char c = m_input[m_pos];
        if (c == '{') {
            ++m_pos;
            return MakeToken(TokenKind::GroupStart);
        }
        if (c == '}') {
            ++m_pos;
            return MakeToken(TokenKind::GroupEnd);
        }
        if (c == '\\') {
            return ReadControl();
        }
        if (c == '\r' || c == '\n') {
            ++m_pos;
            continue;
        }
        // A run holds at least one byte, spaces included, since c ends no run.
        const std::size_t start = m_pos;
        while (m_pos < m_input.size() && !EndsTextRun(m_input[m_pos])) {
            ++m_pos;
        }
        Token token = MakeToken(TokenKind::Text);
        token.text = m_input.substr(start, m_pos - start);
        return token;
    }
    return Token {};
}

Token Tokenizer::ReadControl()
{
    ++m_pos; // the backslash
    // A backslash as the last byte ends the input and marks it damaged.
    if (m_pos >= m_input.size()) {
        Token token = MakeToken(TokenKind::End);
        token.damaged = true;
        return token;
    }
    if (m_input[m_pos] == '\'') {
        ++m_pos;
        return ReadHexByte();
    }
    // A non-letter after the backslash is a one-character symbol, such as \{ or \~.
    if (!IsLetter(m_input[m_pos])) {
        Token token = MakeToken(TokenKind::ControlSymbol);
        token.text = m_input.substr(m_pos, 1);
        ++m_pos;
        return token;
    }

    Token token = MakeToken(TokenKind::ControlWord);
    const std::size_t nameStart = m_pos;
    while (m_pos < m_input.size() && IsLetter(m_input[m_pos])) {
        ++m_pos;
    }
    std::size_t nameLength = m_pos - nameStart;
    // The position is already past the whole name, so the extra letters are consumed while the
    // text keeps only 33 of them.
    if (nameLength > kMaxControlWordLength) {
        // Keep a name no known word can match, so an overlong word is ignored rather than guessed.
        nameLength = kMaxControlWordLength + 1;
        token.damaged = true;
    }
    token.text = m_input.substr(nameStart, nameLength);

    bool negative = false;
    // A minus counts only before a digit: in \li- it is left for the next token, which reads it as
    // text.
    if (m_pos + 1 < m_input.size() && m_input[m_pos] == '-' && IsDigit(m_input[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < m_input.size() && IsDigit(m_input[m_pos])) {
        std::int64_t value = 0;
        while (m_pos < m_input.size() && IsDigit(m_input[m_pos])) {
            // Digits stop adding once the value passes kMaxParameter but are still consumed, and
            // one digit past the limit still fits in 64 bits; \fs99999999999 gives 2147483647,
            // marked damaged, and with a minus -2147483647.
            if (value <= kMaxParameter) {
                value = value * 10 + (m_input[m_pos] - '0');
            }
            ++m_pos;
        }
        if (value > kMaxParameter) {
            value = kMaxParameter;
            token.damaged = true;
        }
        token.hasParameter = true;
        token.parameter = static_cast<std::int32_t>(negative ? -value : value);
    }
    // One space after a control word is its delimiter and belongs to it.
    if (m_pos < m_input.size() && m_input[m_pos] == ' ') {
        ++m_pos;
    }
    // \bin is never returned as a control word: the bytes after its delimiter are read at once as
    // a Binary token of the parameter's length, none when it is missing or negative.
    if (token.text == "bin") {
        return ReadBinary(token.hasParameter ? token.parameter : 0);
    }
    return token;
}

Token Tokenizer::ReadHexByte()
{
    Token token = MakeToken(TokenKind::HexByte);
    int value = 0;
    int digits = 0;
    // Reads at most two digits, so \'e9 gives 233.
    while (digits < 2 && m_pos < m_input.size()) {
        const int digit = HexDigitValue(m_input[m_pos]);
        if (digit < 0) {
            break;
        }
        value = value * 16 + digit;
        ++digits;
        ++m_pos;
    }
    // A single digit read before a non-digit stays consumed, so \'4x drops the 4.
    if (digits < 2) {
        // Not a byte: the escape stands for nothing, and the bytes after it are read as usual.
        token.kind = TokenKind::ControlSymbol;
        token.text = {};
        token.damaged = true;
        return token;
    }
    token.hasParameter = true;
    token.parameter = value;
    return token;
}

Token Tokenizer::ReadBinary(std::int32_t count)
{
    Token token = MakeToken(TokenKind::Binary);
    std::size_t length = count > 0 ? static_cast<std::size_t>(count) : 0;
    // A count past the end takes only what is left and marks the token damaged.
    const std::size_t available = m_input.size() - m_pos;
    if (length > available) {
        length = available;
        token.damaged = true;
    }
    token.text = m_input.substr(m_pos, length);
    m_pos += length;
    return token;
}

} // namespace rtf
