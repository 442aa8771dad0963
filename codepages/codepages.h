// Windows code pages by the names iconv knows them under: one table for every part that decodes
// 8-bit text of a message.
#pragma once

#include <cstdint>
#include <iconv.h>
#include <optional>
#include <string>
#include <vector>

namespace codepages {

// The iconv names a Windows code page may be known by, the most exact first: glibc lacks the
// "CP<number>" names of many (KOI8-R is not CP20866) and knows some only by one of their names.
std::vector<std::string> IconvNames(int codePage);

// A converter from the code page to `toCharset`, opened under the first of its names that iconv
// knows; (iconv_t)-1 when it knows none. The caller closes it.
iconv_t OpenFromCodePage(int codePage, const char* toCharset);

// The Windows (ANSI) code page of a locale id (LCID, MS-LCID): the one its 8-bit texts are written
// in; nothing for a locale that has none (such as Hindi, written in Unicode only) or is unknown.
std::optional<int> AnsiCodePageOfLocale(std::uint32_t localeId);

// Whether the code page is a Unicode form (UTF-7, UTF-8, UTF-16, UTF-32), which names no 8-bit
// character set: an item that gives one as its code page says how its bodies are sent, not its
// 8-bit strings.
bool IsUnicodeCodePage(int codePage);

// Every code page the table names (number ranges included).
std::vector<int> KnownCodePages();

} // namespace codepages
