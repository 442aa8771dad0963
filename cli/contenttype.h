// Content types of produced files, from their bytes, with libmagic.
#pragma once

#include <string>
#include <string_view>

// The MIME type of `bytes` ("image/png"), empty when libmagic cannot tell. Safe on any thread: each
// thread keeps its own libmagic handle, which libmagic does not allow to share.
std::string ContentTypeOf(std::string_view bytes);
