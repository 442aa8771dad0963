// Fills a printf-style template taken from a dialog's text, without handing that text to printf.
#pragma once

#include <QString>
#include <QStringList>

// Replaces each "%d" or "%s" of `format` with the next of `values` (nothing once they run out) and each
// "%%" with "%"; any other "%" stays as it is.
QString FormatTemplate(const QString& format, const QStringList& values);
