// Page range of a print job.
#include "pagerange.h"

namespace {

unsigned Clamp(unsigned page, unsigned minPage, unsigned maxPage)
{
    // The minimum first, then the maximum: with no pages (maximum 0) both ends become 0.
    if (page < minPage) {
        page = minPage;
    }
    if (page > maxPage) {
        page = maxPage;
    }
    return page;
}

} // namespace

PageRange ComputePageRange(quint16 fromPage, quint16 toPage, quint16 minPage, quint16 maxPage)
{
    PageRange range;
    range.end = Clamp(toPage, minPage, maxPage);
    range.start = Clamp(fromPage, minPage, maxPage);
    range.step = range.end < range.start ? -1 : 1;
    if (range.end != 65535) {
        range.end += static_cast<unsigned>(range.step);
    }
    range.count = range.end > range.start ? range.end - range.start : range.start - range.end;
    return range;
}
