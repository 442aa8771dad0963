// Template filling for the progress dialog's status lines.
#include "formattemplate.h"

QString FormatTemplate(const QString& format, const QStringList& values)
{
    QString result;
    result.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A lone '%' at the very end is copied as it is.
        if (c != u'%' || i + 1 == format.size()) {
            result.append(c);
            continue;
        }
        const QChar conversion = format.at(i + 1);
        if (conversion == u'%') {
            result.append(u'%');
            ++i;
        } else if (conversion == u'd' || conversion == u's') {
            // A specifier with no value left still advances `next` and writes nothing: "%s of %s"
            // with {"3"} gives "3 of ".
            if (next < values.size()) {
                result.append(values.at(next));
            }
            ++next;
            ++i;
        } else {
            result.append(c);
        }
    }
    return result;
}
