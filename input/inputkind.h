// What an input is, told by its first bytes: the one place that recognises an input.
#pragma once

#include "bytes.h"

class InputFile;

enum class InputKind {
    Tnef, // a TNEF stream
    CompoundFile, // a compound file: an Outlook item, or some other document
    Email, // one e-mail: it starts with a header field
    Mbox, // e-mails one after the other, each after a "From " line
    Unknown,
};

InputKind KindOf(ByteSpan head);
InputKind KindOf(const InputFile& input);
