// Reading an RTF body into a QTextDocument and looking at the result, for the reader's tests.
#pragma once

#include "rtfreader.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

inline std::unique_ptr<QTextDocument> LoadDocument(const QByteArray& rtf, const ViewColors& colors = {})
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    ReadRtfInto(rtf, cursor, colors);
    return document;
}

// The character format at the first occurrence of text.
inline QTextCharFormat FormatOf(const QTextDocument& document, const QString& text)
{
    const QTextCursor found = document.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor at(found);
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}
