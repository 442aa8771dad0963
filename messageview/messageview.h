// The body view's content: every message of the run as a header block, then its body.
#pragma once

#include <QString>

#include "rtfreader.h"

class ConversionRun;
class QTextDocument;

// Appends the messages of a finished conversion run to the document, in the order of the walk: each
// with its header block (From, To, Cc, Date in local time, Subject; its meeting, task or contact
// block) set apart from its body by a rule, attached messages in an indented frame of their own. A run
// without summaries shows its RTF body files alone. Bodies keep readable against `colors`. Long
// unbroken runs and paragraphs are cut into pieces for layout (rtf::AddLayoutBreaks). Needs no GUI
// state: it runs on the load's worker, and makes no layout there (PaceLayout, once in the view). Stops
// early, leaving the document part-built, when the run's stop is requested.
void ShowMessages(QTextDocument& document, const ConversionRun& run, const ViewColors& colors);

// The run's top message's subject; empty when there is none.
QString TopMessageSubject(const ConversionRun& run);
