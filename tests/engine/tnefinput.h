// The engine's TNEF reader on a file of the tests, as the front door hands it an open file.
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include "convert.h"
#include "filedescriptor.h"

// Whether the file could be opened and was converted.
inline bool ConvertTnefFileAt(ConversionRun& run, const std::string& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return ConvertTnefInput(run, file.Get(), static_cast<std::uint64_t>(info.st_size)).Converted();
}
