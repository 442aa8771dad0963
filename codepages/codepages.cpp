// The code-page table: Windows code page numbers to glibc iconv names.
#include "codepages.h"

#include <array>
#include <string_view>

namespace codepages {

namespace {

struct Entry {
    int codePage;
    std::array<std::string_view, 3> names; // empty names unused
};

// Code pages whose iconv names are not "CP<number>", or that glibc knows only by another name.
// Mac code pages without a glibc table of their own fall back to the nearest encoding it has.
constexpr Entry kTable[] = {
    { 874, { "CP874", "TIS-620" } },
    { 932, { "CP932", "SHIFT_JIS" } },
    { 936, { "CP936", "GBK", "GB2312" } },
    { 949, { "CP949", "UHC", "EUC-KR" } },
    { 950, { "CP950", "BIG5" } },
    { 951, { "BIG5-HKSCS", "BIG5HKSCS", "CP950" } },
    { 1361, { "JOHAB", "CP1361" } },
    { 10000, { "MACINTOSH", "MAC" } },
    { 10001, { "SHIFT_JIS" } },
    { 10002, { "BIG5" } },
    { 10003, { "EUC-KR" } },
    { 10007, { "MAC-CYRILLIC", "CP10007", "MACCYRILLIC" } },
    { 10008, { "EUC-CN", "GB2312" } },
    { 10017, { "MACUKRAINIAN", "MAC-UK" } },
    { 10029, { "MAC-CENTRALEUROPE" } },
    { 10079, { "MAC-IS", "MACIS" } },
    { 20127, { "ASCII", "US-ASCII" } },
    { 20866, { "KOI8-R", "KOI8R" } },
    { 20932, { "EUC-JP" } },
    { 20936, { "GB2312", "EUC-CN" } },
    { 21866, { "KOI8-U", "KOI8U" } },
    { 38598, { "ISO-8859-8" } },
    { 50220, { "ISO-2022-JP" } },
    { 50221, { "ISO-2022-JP", "ISO-2022-JP-2" } },
    { 50222, { "ISO-2022-JP", "ISO-2022-JP-2" } },
    { 50225, { "ISO-2022-KR" } },
    { 50227, { "ISO-2022-CN" } },
    { 51932, { "EUC-JP" } },
    { 51936, { "EUC-CN", "GB2312" } },
    { 51949, { "EUC-KR" } },
    { 54936, { "GB18030" } },
    { 65000, { "UTF-7" } },
    { 65001, { "UTF-8" } },
};

// DOS and Windows code pages glibc knows as "CP<number>".
constexpr int kNumbered[] = { 437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869,
    1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258 };

// ISO 8859 parts as Windows numbers them: 28591 is ISO-8859-1 up to 28606, ISO-8859-16 (there is no
// part 12).
constexpr int kIsoFirst = 28591;
constexpr int kIsoLast = 28606;
constexpr int kIsoMissing = 28602;

// ANSI code pages by primary language (the low ten bits of a locale id; MS-LCID 2.2), for the
// languages whose every locale writes in the same one.
struct LanguageCodePage {
    std::uint16_t language;
    int codePage;
};
constexpr LanguageCodePage kLanguages[] = {
    { 0x01, 1256 }, // Arabic
    { 0x02, 1251 }, // Bulgarian
    { 0x03, 1252 }, // Catalan
    { 0x05, 1250 }, // Czech
    { 0x06, 1252 }, // Danish
    { 0x07, 1252 }, // German
    { 0x08, 1253 }, // Greek
    { 0x09, 1252 }, // English
    { 0x0A, 1252 }, // Spanish
    { 0x0B, 1252 }, // Finnish
    { 0x0C, 1252 }, // French
    { 0x0D, 1255 }, // Hebrew
    { 0x0E, 1250 }, // Hungarian
    { 0x0F, 1252 }, // Icelandic
    { 0x10, 1252 }, // Italian
    { 0x11, 932 }, // Japanese
    { 0x12, 949 }, // Korean
    { 0x13, 1252 }, // Dutch
    { 0x14, 1252 }, // Norwegian
    { 0x15, 1250 }, // Polish
    { 0x16, 1252 }, // Portuguese
    { 0x18, 1250 }, // Romanian
    { 0x19, 1251 }, // Russian
    { 0x1B, 1250 }, // Slovak
    { 0x1C, 1250 }, // Albanian
    { 0x1D, 1252 }, // Swedish
    { 0x1E, 874 }, // Thai
    { 0x1F, 1254 }, // Turkish
    { 0x20, 1256 }, // Urdu
    { 0x21, 1252 }, // Indonesian
    { 0x22, 1251 }, // Ukrainian
    { 0x23, 1251 }, // Belarusian
    { 0x24, 1250 }, // Slovenian
    { 0x25, 1257 }, // Estonian
    { 0x26, 1257 }, // Latvian
    { 0x27, 1257 }, // Lithuanian
    { 0x29, 1256 }, // Persian
    { 0x2A, 1258 }, // Vietnamese
    { 0x2D, 1252 }, // Basque
    { 0x2F, 1251 }, // Macedonian
    { 0x36, 1252 }, // Afrikaans
    { 0x38, 1252 }, // Faroese
    { 0x3E, 1252 }, // Malay
    { 0x3F, 1251 }, // Kazakh
    { 0x41, 1252 }, // Swahili
    { 0x56, 1252 }, // Galician
};

// Locales whose language is written in more than one script or code page (MS-LCID 2.2).
struct LocaleCodePage {
    std::uint16_t locale;
    int codePage;
};
constexpr LocaleCodePage kLocales[] = {
    { 0x0404, 950 }, // Chinese (Taiwan)
    { 0x0804, 936 }, // Chinese (PRC)
    { 0x0C04, 950 }, // Chinese (Hong Kong SAR)
    { 0x1004, 936 }, // Chinese (Singapore)
    { 0x1404, 950 }, // Chinese (Macao SAR)
    { 0x041A, 1250 }, // Croatian
    { 0x081A, 1250 }, // Serbian (Latin)
    { 0x0C1A, 1251 }, // Serbian (Cyrillic)
    { 0x141A, 1250 }, // Bosnian (Latin)
    { 0x042C, 1254 }, // Azerbaijani (Latin)
    { 0x082C, 1251 }, // Azerbaijani (Cyrillic)
    { 0x0443, 1254 }, // Uzbek (Latin)
    { 0x0843, 1251 }, // Uzbek (Cyrillic)
};

} // namespace

std::optional<int> AnsiCodePageOfLocale(std::uint32_t localeId)
{
    const auto locale = static_cast<std::uint16_t>(localeId & 0xFFFF);
    for (const LocaleCodePage& entry : kLocales) {
        if (entry.locale == locale) {
            return entry.codePage;
        }
    }
    const auto language = static_cast<std::uint16_t>(locale & 0x03FF);
    if (language == 0x04 || language == 0x1A || language == 0x2C || language == 0x43) {
        return std::nullopt; // a sublanguage the table above does not know
    }
    for (const LanguageCodePage& entry : kLanguages) {
        if (entry.language == language) {
            return entry.codePage;
        }
    }
    return std::nullopt;
}

bool IsUnicodeCodePage(int codePage)
{
    switch (codePage) {
    case 1200: // UTF-16LE
    case 1201: // UTF-16BE
    case 12000: // UTF-32LE
    case 12001: // UTF-32BE
    case 65000: // UTF-7
    case 65001: // UTF-8
        return true;
    default:
        return false;
    }
}

std::vector<std::string> IconvNames(int codePage)
{
    std::vector<std::string> names;
    for (const Entry& entry : kTable) {
        if (entry.codePage == codePage) {
            for (const std::string_view name : entry.names) {
                if (!name.empty()) {
                    names.emplace_back(name);
                }
            }
            return names;
        }
    }
    if (codePage >= kIsoFirst && codePage <= kIsoLast && codePage != kIsoMissing) {
        names.push_back("ISO-8859-" + std::to_string(codePage - kIsoFirst + 1));
        return names;
    }
    if (codePage > 0) {
        // Other numbers are tried as iconv's own "CP<number>", which covers the IBM code pages.
        names.push_back("CP" + std::to_string(codePage));
    }
    return names;
}

iconv_t OpenFromCodePage(int codePage, const char* toCharset)
{
    for (const std::string& name : IconvNames(codePage)) {
        const iconv_t converter = iconv_open(toCharset, name.c_str());
        if (converter != reinterpret_cast<iconv_t>(-1)) {
            return converter;
        }
    }
    return reinterpret_cast<iconv_t>(-1);
}

std::vector<int> KnownCodePages()
{
    std::vector<int> known(std::begin(kNumbered), std::end(kNumbered));
    for (const Entry& entry : kTable) {
        known.push_back(entry.codePage);
    }
    for (int codePage = kIsoFirst; codePage <= kIsoLast; ++codePage) {
        if (codePage != kIsoMissing) {
            known.push_back(codePage);
        }
    }
    return known;
}

} // namespace codepages
