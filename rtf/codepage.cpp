// Code page decoding: a 256-entry table per single-byte code page, iconv for multi-byte ones.
#include "codepage.h"

#include "codepages.h"
#include "symbolfonts.h"

#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <iconv.h>

namespace rtf {

namespace {

// A byte that iconv cannot place in a single-byte table.
constexpr char16_t kNoMapping = 0xFFFF;

// Owns one iconv descriptor from a code page to UTF-16LE. Copying is deleted so the descriptor is
// closed once, and only when it opened; Valid is false for the -1 value that marks a failed open.
class Iconv {
public:
    explicit Iconv(int codePage)
        : m_cd(codepages::OpenFromCodePage(codePage, "UTF-16LE"))
    {
    }
    ~Iconv()
    {
        if (Valid()) {
            iconv_close(m_cd);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

// Maps a character-set number to a code page: for example, 204 gives 1251 and 2 gives
// kSymbolCodePage. Numbers not listed give 0.
int CodePageOfCharSet(int charSet)
{
    switch (charSet) {
    case 2:
        return kSymbolCodePage;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

// `single` decodes one byte at a time. `multiByte` is set when some byte is a lead byte, and only
// then is `converter` kept for Decode.
struct CodePageDecoder::Table {
    std::array<char16_t, 256> single {};
    bool multiByte = false;
    std::unique_ptr<Iconv> converter;
};

CodePageDecoder::CodePageDecoder() = default;
CodePageDecoder::~CodePageDecoder() = default;

CodePageDecoder::Table& CodePageDecoder::TableFor(int codePage)
{
    // A one-entry cache in front of the map spares the lookup while text stays in one code page.
    if (codePage == m_lastCodePage && m_lastTable) {
        return *m_lastTable;
    }
    // The first request for a code page creates an empty slot, and its table is built once and
    // kept for the decoder's life.
    auto& slot = m_tables[codePage];
    if (!slot) {
        slot = std::make_unique<Table>();
        auto converter = std::make_unique<Iconv>(codePage);
        // A code page iconv cannot open is given the default code page's table.
        if (!converter->Valid() && codePage != kDefaultCodePage) {
            converter = std::make_unique<Iconv>(kDefaultCodePage);
        }
        // Every byte starts as the character of its own number. A byte iconv cannot map keeps that
        // value, and with no valid converter the whole table stays like this.
        for (int byte = 0; byte < 256; ++byte) {
            slot->single[byte] = static_cast<char16_t>(byte);
        }
        if (converter->Valid()) {
            for (int byte = 0; byte < 256; ++byte) {
                char in = static_cast<char>(byte);
                char16_t out[4] = {};
                char* inPtr = &in;
                std::size_t inLeft = 1;
                char* outPtr = reinterpret_cast<char*>(out);
                std::size_t outLeft = sizeof(out);
                // The shift state is reset before each byte, so one byte's conversion does not
                // shape the next.
                iconv(converter->Handle(), nullptr, nullptr, nullptr, nullptr);
                std::size_t rc = iconv(converter->Handle(), &inPtr, &inLeft, &outPtr, &outLeft);
                if (rc != static_cast<std::size_t>(-1)) {
                    // Code pages with combining marks (1255, 1258) hold a character back until the
                    // next one comes; flushing gives it out.
                    rc = iconv(converter->Handle(), nullptr, nullptr, &outPtr, &outLeft);
                }
                // EINVAL means an incomplete sequence: the byte opens a multi-byte character.
                if (rc == static_cast<std::size_t>(-1) && errno == EINVAL) {
                    slot->multiByte = true; // a lead byte
                    slot->single[byte] = kNoMapping;
                } else if (rc != static_cast<std::size_t>(-1) && outLeft == sizeof(out) - 2) {
                    slot->single[byte] = out[0];
                }
            }
        }
        if (slot->multiByte) {
            slot->converter = std::move(converter);
        }
        if (codePage == kSymbolCodePage) {
            // Symbol fonts of other names: the list bullets of bytes B7 and A7 (where Symbol and
            // Wingdings have them) show as bullets; other bytes keep their Windows-1252 meaning.
            slot->single[0xB7] = u'\u2022';
            slot->single[0xA7] = u'\u25AA';
        }
    }
    m_lastCodePage = codePage;
    m_lastTable = slot.get();
    return *slot;
}

void CodePageDecoder::Decode(int codePage, std::string_view bytes, QString& out)
{
    if (IsUnicodeSymbolFont(codePage)) {
        DecodeSymbolFont(codePage, bytes, out);
        return;
    }
    Table& table = TableFor(codePage);
    if (!table.multiByte) {
        const qsizetype start = out.size();
        out.resize(start + static_cast<qsizetype>(bytes.size()));
        QChar* dest = out.data() + start;
        for (const char c : bytes) {
            *dest++ = QChar(table.single[static_cast<unsigned char>(c)]);
        }
        return;
    }

    // The converter is present here, because multiByte is set only while a valid converter is
    // moved into the table.
    iconv_t cd = table.converter->Handle();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::array<char16_t, 512> buffer;
    char* inPtr = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        std::size_t outLeft = sizeof(buffer);
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const std::size_t produced = (sizeof(buffer) - outLeft) / sizeof(char16_t);
        out.append(reinterpret_cast<const QChar*>(buffer.data()), static_cast<qsizetype>(produced));
        // E2BIG only means the 512-unit buffer filled; the loop appends it and goes round again.
        // Any other error skips one byte and resets the state: a lone byte 0x81 at the end becomes
        // U+0081.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: keep its first byte as the character of that number.
            out.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(*inPtr))));
            ++inPtr;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// A code the font's table has no character for keeps its meaning in kSymbolCodePage.
void CodePageDecoder::DecodeSymbolFont(int codePage, std::string_view bytes, QString& out)
{
    const Table& fallback = TableFor(kSymbolCodePage);
    out.reserve(out.size() + static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const char32_t character = SymbolFontCharacter(codePage, byte);
        // A result of 0 means the font has no character for the byte, so the byte takes its
        // kSymbolCodePage meaning.
        if (character == 0) {
            out.append(QChar(fallback.single[byte]));
        } else if (QChar::requiresSurrogates(character)) {
            out.append(QChar(QChar::highSurrogate(character)));
            out.append(QChar(QChar::lowSurrogate(character)));
        } else {
            out.append(QChar(static_cast<char16_t>(character)));
        }
    }
}

QString DecodePlainText(std::string_view bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // One invalid UTF-8 sequence sends the whole text to the default code page, so the result
    // never mixes the two decodings.
    if (!utf8.hasError()) {
        return text;
    }
    text.clear();
    CodePageDecoder decoder;
    decoder.Decode(kDefaultCodePage, bytes, text);
    return text;
}

} // namespace rtf
