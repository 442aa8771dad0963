// The picture an OLE object shows (MS-OLEDS): from its presentation stream or its CONTENTS stream, as
// a file a viewer opens: a DIB made a .bmp, a metafile kept as .wmf or .emf.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bytes.h"

struct OlePicture {
    std::vector<unsigned char> bytes;
    std::string extension; // ".bmp", ".wmf" or ".emf"
};

// The picture of the OLE object held in `compound` (a compound file); nothing when it holds none.
std::optional<OlePicture> FindOlePicture(ByteSpan compound);

// A device-independent bitmap with the file header that makes it a .bmp; nothing when the bitmap's
// header is not one or its colour table runs past its end.
std::optional<std::vector<unsigned char>> BitmapFileFromDib(ByteSpan dib);
