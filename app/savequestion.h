// The question asked when a file being saved into a folder meets an entry of the same name there.
#pragma once

#include <QSet>
#include <QString>

class QWidget;

enum class ExistingAnswer { Replace, ReplaceAll, KeepBoth, Skip, Cancel };

// Asks what to do about `target`, which exists: Replace, Replace all, Keep both, Skip or Cancel.
ExistingAnswer AskAboutExisting(QWidget* parent, const QString& target);

// `name` in `folder`, or, when an entry of that name is there or in `taken`, the first free
// "<stem> (n)<extension>" from n = 2 on, as the command line names its files.
QString FreeNameInFolder(const QString& folder, const QString& name, const QSet<QString>& taken = {});
