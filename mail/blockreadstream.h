// A file stream for GMime's parser that reads the file in large blocks.
#pragma once

#include <gmime/gmime.h>

// A GMimeStreamFs on `fd` (taken over, closed with the stream) whose reads are served from a block of
// the file read ahead: the parser asks for a few kilobytes at a time, and each such read of a plain
// file stream is a seek and a read of the system. Its substreams, the parts' content, are plain file
// streams on the same descriptor.
GMimeStream* NewBlockReadStream(int fd);
