// Reads an RTF message body into a QTextDocument: the body view's rich-text reader.
#pragma once

#include <QByteArrayView>

class QTextCursor;

enum class RtfReadStatus {
    Ok, // read whole
    Damaged, // shown as far as it could be read (unbalanced groups, cut off, out-of-range data)
    NotRtf, // not RTF at all: shown as plain text
};

// Appends the formatted text of an RTF document at the cursor and leaves the cursor after it, so
// that several bodies follow one another. Bytes that do not start with "{\rtf" (after leading white
// space) are shown as plain text, decoded as UTF-8 when they are valid UTF-8, else as Windows-1252.
// Nothing outside the bytes is ever loaded: pictures and links of HTML bodies stay unfetched.
RtfReadStatus ReadRtfInto(QByteArrayView rtf, QTextCursor& cursor);
