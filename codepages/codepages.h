// Windows code pages by the names iconv knows them under: one table for every part that decodes
// 8-bit text of a message.
#pragma once

#include <iconv.h>
#include <string>
#include <vector>

namespace codepages {

// The iconv names a Windows code page may be known by, the most exact first: glibc lacks the
// "CP<number>" names of many (KOI8-R is not CP20866) and knows some only by one of their names.
std::vector<std::string> IconvNames(int codePage);

// A converter from the code page to `toCharset`, opened under the first of its names that iconv
// knows; (iconv_t)-1 when it knows none. The caller closes it.
iconv_t OpenFromCodePage(int codePage, const char* toCharset);

// Every code page the table names (number ranges included).
std::vector<int> KnownCodePages();

} // namespace codepages
