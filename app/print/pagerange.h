// Which pages a job prints, from the dialog's from and to pages and the job's page bounds.
#pragma once

#include <QtGlobal>

struct PageRange {
    unsigned start = 0;
    unsigned end = 0; // exclusive, reached by moving from start by step
    int step = 1;
    unsigned count = 0;
};

// From and to are clamped to minimum..maximum; a backward range runs backward; an end of 65535 (the
// page count not yet known) stays open.
PageRange ComputePageRange(quint16 fromPage, quint16 toPage, quint16 minPage, quint16 maxPage);
