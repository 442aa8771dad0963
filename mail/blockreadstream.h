// A file stream for GMime's parser that reads the file in large blocks and shows each byte, as it is
// first read, to the outline that bounds the parse.
#pragma once

#include <gmime/gmime.h>

class OutlineFeed;

// A GMimeStreamFs on `fd` (taken over, closed with the stream) whose reads are served from a block of
// the file read ahead: the parser asks for a few kilobytes at a time, and each such read of a plain
// file stream is a seek and a read of the system. Its substreams, the parts' content, are plain file
// streams on the same descriptor.
//
// Each block is fed to `outline` before the parser sees any of it, so the parser never reads past
// what the outline has found within its caps: once the outline is over a cap, reads fail and the
// parse ends. The outline must outlive the stream's reads, up to FinishOutline.
GMimeStream* NewBlockReadStream(int fd, OutlineFeed& outline);

// Feeds the outline the rest of the file that the parser did not read, and lets go of it; false
// when the outline was over a cap before the parse ended.
bool FinishOutline(GMimeStream* stream);
