// The HTML that an RTF body encapsulates (MS-OXRTFEX \fromhtml), recovered for the body files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The HTML as UTF-8 when the RTF says it was made from HTML (\fromhtml1): the text of its \htmltag
// groups and its text outside \htmlrtf, in order (MS-OXRTFEX 2.1.3.1); nothing for any other RTF.
// 8-bit text is read in the document's code page (\ansicpg). Reads every byte once, within the text.
std::optional<std::string> EncapsulatedHtml(std::string_view rtf);
