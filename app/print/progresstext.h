// The texts of the progress dialog that change from page to page.
#pragma once

#include <QString>
#include <QtGlobal>

// "%d %%" with the share of the job's pages started, e.g. "33 %".
QString ShareDoneText(int pagesStarted, int pageCount);

// The estimate of the time left, made as page `pagesStarted` of `pageCount` begins, from the average
// milliseconds per page printed so far (0 before the first page has ended). A one-page job keeps
// `previous`.
QString TimeLeftText(quint32 pagesStarted, quint32 pageCount, quint32 averageMs, const QString& previous);
