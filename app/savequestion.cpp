// Saving over existing entries: one question with a choice for all, and the free " (n)" name.
#include "savequestion.h"

#include "messagebox.h"
#include "platform/filecopy.h"
#include "resstrings.h"
#include "stringtable.h"

#include <QDir>
#include <QSet>

ExistingAnswer AskAboutExisting(QWidget* parent, const QString& target)
{
    // Standard buttons carry the answers, so that the test seam can give them; the texts say what
    // each does.
    const QMessageBox::StandardButton answer = MessageBox::show(parent, QMessageBox::Question,
        LoadResString(IDS_CAPTION), LoadResString(IDS_SAVE_ALL_REPLACE).arg(QDir::toNativeSeparators(target)),
        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::Save | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Save,
        { { QMessageBox::Yes, LoadResString(IDS_BUTTON_REPLACE) },
            { QMessageBox::YesToAll, LoadResString(IDS_BUTTON_REPLACE_ALL) },
            { QMessageBox::Save, LoadResString(IDS_BUTTON_KEEP_BOTH) },
            { QMessageBox::No, LoadResString(IDS_BUTTON_SKIP) } });
    switch (answer) {
    case QMessageBox::Yes:
        return ExistingAnswer::Replace;
    case QMessageBox::YesToAll:
        return ExistingAnswer::ReplaceAll;
    case QMessageBox::Save:
        return ExistingAnswer::KeepBoth;
    case QMessageBox::No:
        return ExistingAnswer::Skip;
    default:
        return ExistingAnswer::Cancel;
    }
}

QString FreeNameInFolder(const QString& folder, const QString& name, const QSet<QString>& taken)
{
    const QDir dir(folder);
    const auto free = [&](const QString& candidate) {
        return !taken.contains(candidate) && !Platform::EntryExists(dir.filePath(candidate));
    };
    if (free(name)) {
        return name;
    }
    // The extension is what follows the last dot, unless the name starts with it (".profile").
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + extension;
        if (free(candidate)) {
            return candidate;
        }
    }
}
