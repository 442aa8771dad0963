// The body view's content: every message of the run as a header block, then its body.
#pragma once

#include <QString>

class QTextDocument;

// Appends the messages of the last conversion run (g_messageSummaries) to the document, in the order
// of the walk: each with its header block (From, To, Cc, Date in local time, Subject; its meeting, task
// or contact block) set apart from its body by a rule, attached messages in an indented frame of their
// own. A run without summaries shows its RTF body files alone. Long unbroken runs and paragraphs are
// cut into pieces for layout (rtf::AddLayoutBreaks), and the document is laid out in short turns.
void ShowMessages(QTextDocument& document);

// The top message's subject; empty when there is none.
QString TopMessageSubject();
