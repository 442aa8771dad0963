// Decodes the bytes of RTF text from Windows code pages to Unicode, through iconv.
#pragma once

#include <QString>

#include <memory>
#include <string_view>
#include <unordered_map>

namespace rtf {

inline constexpr int kDefaultCodePage = 1252;
// Symbol fonts (\fcharset2): Windows-1252, but for the bytes list bullets use (CP_SYMBOL).
inline constexpr int kSymbolCodePage = 42;

// The Windows code page of an RTF \fcharset value, or 0 when the charset says nothing of its own
// (ANSI and default charsets use the document's \ansicpg). RTF 1.9.1, font table.
int CodePageOfCharSet(int charSet);

// Decodes byte runs of any number of code pages; each code page is set up once and kept.
class CodePageDecoder {
public:
    CodePageDecoder();
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Appends the decoded bytes to out. The code page of a symbol font Unicode maps (symbolfonts.h)
    // gives the characters that font draws. A code page iconv does not know is read as Windows-1252. No
    // byte is dropped: a byte that is not valid in its code page becomes the character of the same
    // number (as Windows does for the undefined bytes of its single-byte code pages).
    void Decode(int codePage, std::string_view bytes, QString& out);

private:
    struct Table;
    Table& TableFor(int codePage);
    void DecodeSymbolFont(int codePage, std::string_view bytes, QString& out);

    std::unordered_map<int, std::unique_ptr<Table>> m_tables;
    Table* m_lastTable = nullptr;
    int m_lastCodePage = -1;
};

// Plain text of bytes that are not RTF: UTF-8 when they are valid UTF-8, else Windows-1252.
QString DecodePlainText(std::string_view bytes);

} // namespace rtf
