// The shared code-page table: every code page it names opens in iconv and decodes known text.
#include "codepages.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

// The bytes decoded to UTF-8 through the table, or "<none>" when the code page does not open.
std::string Decode(int codePage, std::string_view bytes)
{
    const iconv_t converter = codepages::OpenFromCodePage(codePage, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return "<none>";
    }
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1)) {
        return "<error " + std::to_string(errno) + ">";
    }
    out.resize(out.size() - outLeft);
    return out;
}

TEST(CodePages, EveryKnownCodePageDecodesPlainText)
{
    for (const int codePage : codepages::KnownCodePages()) {
        // No "+" in it: UTF-7 reads that as the start of an escape.
        EXPECT_EQ(Decode(codePage, "Tarnwick 1.0, ok?"), "Tarnwick 1.0, ok?") << codePage;
    }
}

TEST(CodePages, CodePagesDecodeTheirOwnLetters)
{
    struct Case {
        int codePage;
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        { 1252, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC" },
        { 1250, "\x8A", "\xC5\xA0" }, // Š
        { 1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" }, // Привет
        { 20866, "\xF0\xD2\xC9\xD7\xC5\xD4", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" }, // KOI8-R
        { 21866, "\xA4", "\xD1\x94" }, // KOI8-U є
        { 866, "\x8F", "\xD0\x9F" }, // П
        { 437, "\x82", "\xC3\xA9" },
        { 850, "\x90", "\xC3\x89" },
        { 874, "\xA1", "\xE0\xB8\x81" }, // ก
        { 932, "\x82\xA0", "\xE3\x81\x82" }, // あ
        { 10001, "\x82\xA0", "\xE3\x81\x82" },
        { 20932, "\xA4\xA2", "\xE3\x81\x82" },
        { 50220, "\x1B$B$\"\x1B(B", "\xE3\x81\x82" },
        { 936, "\xC4\xE3", "\xE4\xBD\xA0" }, // 你
        { 54936, "\x81\x30\x81\x30", "\xC2\x80" },
        { 950, "\xA7\x41", "\xE4\xBD\xA0" },
        { 951, "\xA7\x41", "\xE4\xBD\xA0" },
        { 949, "\xB0\xA1", "\xEA\xB0\x80" }, // 가
        { 1361, "\x88\x61", "\xEA\xB0\x80" }, // JOHAB 가
        { 51949, "\xB0\xA1", "\xEA\xB0\x80" },
        { 10000, "\x8E", "\xC3\xA9" },
        { 10007, "\x8F", "\xD0\x9F" },
        { 10029, "\x80", "\xC3\x84" },
        { 28591, "\xE9", "\xC3\xA9" },
        { 28605, "\xA4", "\xE2\x82\xAC" },
        { 65001, "\xE2\x82\xAC", "\xE2\x82\xAC" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.codePage, c.bytes), c.text) << c.codePage;
    }
}

TEST(CodePages, UnknownCodePagesDoNotOpen)
{
    for (const int codePage : { 0, -1, 1, 20866000, 28602 }) {
        EXPECT_EQ(Decode(codePage, "x"), "<none>") << codePage;
    }
}

} // namespace

TEST(CodePages, LocalesImplyTheirWindowsCodePage)
{
    const struct {
        std::uint32_t locale;
        std::optional<int> codePage;
    } cases[] = {
        { 0x0407, 1252 }, // German (Germany)
        { 0x0C07, 1252 }, // German (Austria): by its language
        { 0x0419, 1251 }, // Russian
        { 0x0415, 1250 }, // Polish
        { 0x0411, 932 }, // Japanese
        { 0x0804, 936 }, // Chinese (PRC)
        { 0x0404, 950 }, // Chinese (Taiwan)
        { 0x081A, 1250 }, // Serbian (Latin)
        { 0x0C1A, 1251 }, // Serbian (Cyrillic)
        { 0x0439, std::nullopt }, // Hindi: Unicode only
        { 0x7C04, std::nullopt }, // a Chinese locale the table does not know
        { 0x00010407, 1252 }, // a sort order above the locale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(codepages::AnsiCodePageOfLocale(c.locale), c.codePage);
    }
    EXPECT_TRUE(codepages::IsUnicodeCodePage(65001));
    EXPECT_FALSE(codepages::IsUnicodeCodePage(1252));
}
