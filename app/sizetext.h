// The size column's text for a file size.
#pragma once

#include <QString>
#include <cstdint>

// "1.50GB", "1.50MB", "1.50KB" (two decimals, powers of 1024), "512B", or "--" for a size of 0.
QString FormatSizeText(std::uint64_t size);
