// Reading an mbox message's quoted "From " lines as they were written: ">From " as "From ".
#pragma once

#include <gmime/gmime.h>

// A filter that takes one '>' off each line that is '>' one or more times, then "From " (the quoting
// an mbox writer adds so that no line of a message starts a new one); every other byte passes as is.
GMimeFilter* NewFromUnquoteFilter();

// Makes the content of each part of the tree under `object` that may hold such lines (any not in
// base64, whose lines hold no blank) read through that filter; attached messages' parts too.
void UnquoteFromLines(GMimeObject* object);
