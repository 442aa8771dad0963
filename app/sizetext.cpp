// Size texts of the file list.
#include "sizetext.h"

// Compares the size with 1024³, 1024² and 1024 from the largest down and divides by the first unit
// it reaches, so 1536 gives 1536 / 1024 = "1.50KB", while 1023 stays "1023B".
QString FormatSizeText(std::uint64_t size)
{
    constexpr std::uint64_t kKilo = 1024;
    constexpr std::uint64_t kMega = kKilo * 1024;
    constexpr std::uint64_t kGiga = kMega * 1024;
    if (size >= kGiga) {
        return QString::asprintf("%.2fGB", size / 1024.0 / 1024.0 / 1024.0);
    }
    if (size >= kMega) {
        return QString::asprintf("%.2fMB", size / 1024.0 / 1024.0);
    }
    if (size >= kKilo) {
        return QString::asprintf("%.2fKB", size / 1024.0);
    }
    if (size > 0) {
        return QString::asprintf("%lluB", static_cast<unsigned long long>(size));
    }
    return QStringLiteral("--");
}
