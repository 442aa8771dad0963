// The symbol fonts whose characters Unicode holds: which font a name is, and the character of each code.
#pragma once

#include "codepage.h"

#include <QStringView>

namespace rtf {

// Text in a symbol font (\fcharset2) of one of these names is read as the Unicode characters the font
// draws, each as a code page of its own (numbers no Windows code page uses), so that it needs no font
// of that name; other symbol fonts keep kSymbolCodePage.
inline constexpr int kAdobeSymbolCodePage = 0x10002;
inline constexpr int kWingdingsCodePage = 0x10003;
inline constexpr int kWebdingsCodePage = 0x10004;

// The code page of a symbol font (\fcharset2) of this name: one of the above, else kSymbolCodePage.
int SymbolFontCodePage(QStringView fontName);

// Whether text of the code page is turned into the characters a symbol font draws.
bool IsUnicodeSymbolFont(int codePage);

// The character that a code of a symbol font's code page stands for, or 0 when it has none known. The
// code is a byte (0x20-0xFF) or the private-use character U+F020-U+F0FF that stands for that byte.
char32_t SymbolFontCharacter(int codePage, char32_t code);

} // namespace rtf
