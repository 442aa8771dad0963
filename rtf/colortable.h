// The colour table of a document.
#pragma once

#include <QColor>

#include <optional>
#include <string_view>
#include <vector>

namespace rtf {

// Reads \colortbl: \redN\greenN\blueN then a semicolon per entry; an entry with no colour words is
// the automatic colour.
class ColorTable {
public:
    void Begin()
    {
        m_colors.clear();
        m_set = false;
    }
    void SetRed(int value) { Set(m_red, value); }
    void SetGreen(int value) { Set(m_green, value); }
    void SetBlue(int value) { Set(m_blue, value); }
    // Text of the table: each semicolon ends an entry.
    void AddText(std::string_view text);
    // The end of the table: an entry its last semicolon did not end is kept.
    void End();

    // The colour of an index, nothing for the automatic colour or an index past the table.
    std::optional<QColor> At(int index) const;

private:
    void Set(int& channel, int value)
    {
        channel = value;
        m_set = true;
    }

    std::vector<std::optional<QColor>> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_set = false;
};

} // namespace rtf
