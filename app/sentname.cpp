// Names as sent, kept as the sender wrote them but for what a file name cannot hold or should not show.
#include "sentname.h"

namespace {

// A file name's limit on Linux file systems (NAME_MAX), in bytes of its UTF-8 form.
constexpr qsizetype kMaxNameBytes = 255;

bool MustReplace(QChar c)
{
    const char16_t u = c.unicode();
    return u == '/' || u == '\\' || u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x200E || u == 0x200F
        || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// Cuts `name` to whole characters (never half a surrogate pair) until its UTF-8 form fits `bytes`.
QString FitBytes(QString name, qsizetype bytes)
{
    while (!name.isEmpty() && name.toUtf8().size() > bytes) {
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return name;
}

} // namespace

QString SafeSentName(const QString& sent, const QString& fallback)
{
    QString name = sent;
    for (QChar& c : name) {
        if (MustReplace(c)) {
            c = QLatin1Char('_');
        }
    }
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return fallback;
    }
    if (name.toUtf8().size() > kMaxNameBytes) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        name = FitBytes(name.left(name.size() - extension.size()), kMaxNameBytes - extension.toUtf8().size())
            + extension;
    }
    return name;
}
