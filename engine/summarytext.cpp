// Texts of a message summary: control characters made visible, bounded.
#include "summarytext.h"

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // U+2026
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The UTF-8 of U+2400 + c (the control pictures), or of U+2421 for DEL.
void AppendControlPicture(std::string& out, unsigned char c)
{
    const unsigned picture = c == 0x7F ? 0x2421 : 0x2400 + c;
    out.push_back(static_cast<char>(0xE0 | (picture >> 12)));
    out.push_back(static_cast<char>(0x80 | ((picture >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (picture & 0x3F)));
}

} // namespace

std::string MakeSummaryText(std::string_view utf8)
{
    std::string visible;
    visible.reserve(utf8.size() < kMaxSummaryText ? utf8.size() : kMaxSummaryText);
    std::size_t lastBoundary = 0; // where the text can be cut so that the ellipsis still fits
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) != 0x80 && visible.size() + kEllipsis.size() <= kMaxSummaryText) {
            lastBoundary = visible.size();
        }
        if (c < 0x20 || c == 0x7F) {
            AppendControlPicture(visible, c);
        } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            visible.append(kReplacement); // a C1 control
            ++i;
        } else {
            visible.push_back(static_cast<char>(c));
        }
        if (visible.size() > kMaxSummaryText) {
            visible.resize(lastBoundary);
            visible.append(kEllipsis);
            return visible;
        }
    }
    return visible;
}

bool IsDirectoryAddress(std::string_view type, std::string_view address)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto startsWith = [&](std::string_view text, std::string_view prefix) {
        if (text.size() < prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (lower(text[i]) != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    return (type.size() == 2 && startsWith(type, "ex")) || startsWith(address, "/o=");
}
