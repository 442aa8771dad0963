// Shows the HTML that an HTML body carries, with every outside resource blocked.
#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QTextCursor;

namespace rtf {

// The bytes of the picture of a message part named by a cid: URL (its content id, without "cid:");
// empty for none. They are decoded like data: pictures, within the document's picture budget.
using ContentImageResolver = std::function<QByteArray(const QString& contentId)>;

// Inserts the HTML at the cursor. Style sheets and pictures are read only from the HTML itself
// (data: URLs) and, when a resolver is given, from the message's own parts (cid: URLs); everything
// else it names (files, network addresses) is never opened, and its pictures show as a plain
// placeholder.
void InsertHtmlBody(QTextCursor& cursor, const QString& html, const ContentImageResolver& contentImages = {});

} // namespace rtf
