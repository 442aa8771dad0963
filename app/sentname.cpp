// Names as sent, kept as the sender wrote them but for what a file name cannot hold or should not show.
#include "sentname.h"

#include <string_view>

#include "naming.h"

namespace {

// A file name's limit on Linux file systems (NAME_MAX), in bytes of its UTF-8 form.
constexpr qsizetype kMaxNameBytes = 255;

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
    // The characters the written files may not hold are those of the engine's naming rule, so the
    // list shows what the command line writes; path separators go too.
    const QByteArray utf8 = sent.toUtf8();
    QString name
        = QString::fromStdString(MaskUnsafeCharacters(std::string_view(utf8.constData(), utf8.size())));
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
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
