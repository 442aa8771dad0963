// Share-done and time-left texts of the progress dialog.
#include "progresstext.h"

#include "formattemplate.h"

QString ShareDoneText(int pagesStarted, int pageCount)
{
    return FormatTemplate(QStringLiteral("%d %%"), { QString::number(pagesStarted * 100 / pageCount) });
}

QString TimeLeftText(quint32 pagesStarted, quint32 pageCount, quint32 averageMs, const QString& previous)
{
    // The page now starting counts as not yet done.
    const quint32 seconds = ((pageCount - pagesStarted + 1) * averageMs) / 1000;
    if (seconds > 60) {
        return FormatTemplate(QStringLiteral("%d minutes, %d seconds"),
            { QString::number(seconds / 60), QString::number(seconds % 60) });
    }
    if (pageCount > 1) {
        return seconds != 0 ? FormatTemplate(QStringLiteral("%d seconds"), { QString::number(seconds) })
                            : QStringLiteral("??");
    }
    return previous;
}
