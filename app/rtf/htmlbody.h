// Shows the HTML that an HTML body carries, with every outside resource blocked.
#pragma once

#include <QString>

class QTextCursor;

namespace rtf {

// Inserts the HTML at the cursor. Style sheets and pictures are read only from the HTML itself
// (data: URLs); everything else it names (files, network addresses, message parts) is never
// opened, and its pictures show as a plain placeholder.
void InsertHtmlBody(QTextCursor& cursor, const QString& html);

} // namespace rtf
