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

} // namespace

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
