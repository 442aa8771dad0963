// What an OLE object holds, told by the class of its storage, as a word that names its file.
#pragma once

#include <string_view>

#include "bytes.h"

// The kind of object a compound file's root storage is of (its CLSID, MS-CFB 2.6.1): "Picture" for
// the static pictures and paint programs, "Document", "Worksheet", "Presentation", "Package"; empty
// when the bytes are no compound file or its class is none of those.
std::string_view OleObjectKind(ByteSpan compound);
