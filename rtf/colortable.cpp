// Colour table entries.
#include "colortable.h"

namespace rtf {

// Only semicolons act here, and other text is passed over. Each semicolon pushes one entry, so a
// table opening with ";" gets an automatic colour at index 0.
void ColorTable::AddText(std::string_view text)
{
    for (const char c : text) {
        if (c == ';') {
            if (m_set) {
                m_colors.push_back(QColor(m_red, m_green, m_blue));
            } else {
                m_colors.push_back(std::nullopt); // the automatic colour
            }
            // Channels go back to 0, so a channel the next entry leaves out reads as 0 rather than
            // as the last entry's value.
            m_red = m_green = m_blue = 0;
            m_set = false;
        }
    }
}

void ColorTable::End()
{
    if (m_set) {
        m_colors.push_back(QColor(m_red, m_green, m_blue));
        m_set = false;
    }
}

std::optional<QColor> ColorTable::At(int index) const
{
    // A negative index, or one at or past the end, gives nothing, just as the automatic colour
    // does.
    if (index < 0 || static_cast<std::size_t>(index) >= m_colors.size()) {
        return std::nullopt;
    }
    return m_colors[static_cast<std::size_t>(index)];
}

} // namespace rtf
