// Mends the end of a part's content that GMime placed by the wrong line end.
#include "boundaryend.h"

#include "filedescriptor.h"

#include <gmime/gmime.h>

#include <array>
#include <cerrno>
#include <unistd.h>

void MendBoundaryEnd(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    GMimeStream* raw = content != nullptr ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (raw == nullptr || !GMIME_IS_STREAM_FS(raw) || raw->bound_end < 0) {
        return;
    }
    const gint64 start = raw->bound_start;
    const gint64 end = raw->bound_end;
    // The content's last byte (when it has one), then the four after it: a line end and "--", or
    // the LF that GMime left out and "--".
    std::array<char, 5> around {};
    const gint64 from = end > start ? end - 1 : end;
    const ssize_t got
        = ReadAt(GMIME_STREAM_FS(raw)->fd, around.data(), around.size(), static_cast<off_t>(from));
    const std::size_t first = end > start ? 1 : 0; // where the bytes after the content begin
    const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
    const auto after = [&](std::size_t i) { return first + i < count ? around[first + i] : '\0'; };
    if (after(0) != '\r' && after(1) == '\n' && after(2) == '-' && after(3) == '-') {
        // GMime left out a CR that was not there: the byte is content, the LF alone the line end.
        g_mime_stream_set_bounds(raw, start, end + 1);
    } else if (first == 1 && around[0] == '\r' && after(0) == '\n' && after(1) == '-' && after(2) == '-') {
        // GMime left out the LF only: the CR before it belongs to the line end too.
        g_mime_stream_set_bounds(raw, start, end - 1);
    }
}
