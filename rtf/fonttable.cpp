// Font table entries as the font table's text and control words give them.
#include "fonttable.h"

#include "symbolfonts.h"

namespace rtf {

void FontTable::Commit()
{
    if (m_entry >= 0) {
        FontEntry& entry = m_fonts[m_entry];
        if (!m_name.trimmed().isEmpty()) {
            entry.name = m_name.trimmed();
        }
        // A symbol font is told by its name, which comes after its \fcharset.
        entry.codePage
            = m_entryCodePage == kSymbolCodePage ? SymbolFontCodePage(entry.name) : m_entryCodePage;
    }
    m_name.clear();
}

const FontEntry* FontTable::Find(int font) const
{
    const auto it = m_fonts.find(font);
    return it == m_fonts.end() ? nullptr : &it->second;
}

} // namespace rtf
