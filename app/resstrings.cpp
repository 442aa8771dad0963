// The string table lookup and filter translation.
#include "resstrings.h"

#include "stringtable.h"

#include <QStringList>

// A linear search: the first entry with the id wins, and an unknown id gives a null string.
QString LoadResString(int id)
{
    for (const ResString& entry : kStringTable) {
        if (entry.id == id) {
            return QString::fromUtf8(entry.text);
        }
    }
    return QString();
}

QString JoinListLines(QStringList lines, qsizetype max, const QString& moreLine)
{
    // E.g. 15 lines with max 10: more is 5, ten lines are kept and "(+5)" is added; with 10 or
    // fewer lines nothing changes.
    const qsizetype more = lines.size() - max;
    if (more > 0) {
        lines.resize(max);
        lines << moreLine.arg(more);
    }
    return lines.join(QLatin1Char('\n'));
}

QString FileDialogFilter(const QString& resFilter)
{
    // Everything from the terminating "||" on (a trailing line feed included) has no effect.
    const QString pairs = resFilter.left(resFilter.indexOf(QLatin1String("||")));
    // Parts alternate description and pattern, and a last description without a pattern is dropped
    // by the i + 1 bound; with no "||", indexOf gives -1 and left keeps the whole string.
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))
            && !pattern.contains(QLatin1String("*.*"))) {
            filters.append(description);
            continue;
        }
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        QString shown = description;
        // A trailing bracketed pattern is cut and the translated one appended: "All files (*.*)"
        // becomes "All files (*)".
        const qsizetype open = shown.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && shown.endsWith(QLatin1Char(')'))) {
            shown.truncate(open);
        }
        filters.append(shown.trimmed() + QLatin1String(" (") + pattern + QLatin1Char(')'));
    }
    return filters.join(QLatin1String(";;"));
}
