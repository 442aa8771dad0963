// Reads an RTF message body into a QTextDocument: the body view's rich-text reader.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QString>

#include <functional>
#include <stop_token>

class QTextCursor;

enum class RtfReadStatus {
    Ok, // read whole
    Damaged, // shown as far as it could be read (unbalanced groups, cut off, out-of-range data)
    NotRtf, // not RTF at all: shown as plain text
};

// The colours of the view that shows the document, against which a body's own colours are kept
// readable. Taken from the palette on the GUI thread by whoever reads a body elsewhere.
struct ViewColors {
    QColor base = Qt::white; // behind the text
    QColor text = Qt::black;
};

// The pictures a body names from its own message, as bytes (empty for none): by content id (the cid:
// URLs of the HTML an RTF body carries, without "cid:"), and by attachment place (the n-th \objattph
// of the body, from 0). Nothing else a body names is ever looked up.
struct BodyPictures {
    std::function<QByteArray(const QString& contentId)> byContentId;
    std::function<QByteArray(int place)> byPlace;
};

// Appends the formatted text of an RTF document at the cursor and leaves the cursor after it, so
// that several bodies follow one another. Bytes that do not start with "{\rtf" (after leading white
// space) are shown as plain text, decoded as UTF-8 when they are valid UTF-8, else as Windows-1252.
// Nothing outside the bytes is ever loaded but the message's own pictures that `pictures` gives:
// other pictures and links of HTML bodies stay unfetched. A stop requested through `stop` ends the
// reading early (the load is being cancelled).
RtfReadStatus ReadRtfInto(QByteArrayView rtf, QTextCursor& cursor, const ViewColors& colors = {},
    std::stop_token stop = {}, const BodyPictures& pictures = {});
