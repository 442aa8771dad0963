// Where a part's content ends before the boundary line that closes it, whatever its lines end with.
#pragma once

typedef struct _GMimePart GMimePart;

// The line end before a boundary line belongs to the boundary (RFC 2046 5.1.1), but GMime takes it to
// be as long as the boundary line's own line end: in an e-mail whose boundary lines end in CR LF and
// whose content lines end in LF, each part closed by a boundary loses its last byte (a base64 part
// then decodes 1-3 bytes short); with LF boundary lines and CR LF content lines, each keeps a CR.
// Moves the end of the part's content, a window on the file, to where that line end begins. Does
// nothing for content that no boundary line follows, or that is not a window on a file.
void MendBoundaryEnd(GMimePart* part);
