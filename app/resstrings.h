// Access to the string table, and the translation of its open/save filters into Qt's form.
#pragma once

#include <QString>

QString LoadResString(int id);

// "Desc|pattern|Desc|pattern||" as the Windows file dialogs take it, as Qt name filters joined by
// ";;". A "*.*" pattern means every file there, so it becomes "*" here.
QString FileDialogFilter(const QString& resFilter);
