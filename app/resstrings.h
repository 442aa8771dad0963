// Access to the string table, and the translation of its open/save filters into Qt's form.
#pragma once

#include <QString>
#include <QStringList>

QString LoadResString(int id);

// Lines for a message's list of files: at most `max` of them, then `moreLine` with the number of the
// rest ("(+n)"), so that a list of thousands never gives a box taller than the screen.
QString JoinListLines(
    QStringList lines, qsizetype max = 10, const QString& moreLine = QStringLiteral("(+%1)"));

// "Desc|pattern|Desc|pattern||" as the Windows file dialogs take it, as Qt name filters joined by
// ";;". A "*.*" pattern means every file there, so it becomes "*" here.
QString FileDialogFilter(const QString& resFilter);
