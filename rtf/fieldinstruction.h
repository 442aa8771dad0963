// Field instructions: what the reader takes from them (the target of HYPERLINK fields).
#pragma once

#include <QString>

namespace rtf {

// A field being read: its instruction text, and the link target that instruction gives.
struct Field {
    QString instruction;
    QString target;
};

// The target of a HYPERLINK field instruction: its address, with "#anchor" for a \l switch; empty
// for any other field.
QString HyperlinkTarget(const QString& instruction);

} // namespace rtf
