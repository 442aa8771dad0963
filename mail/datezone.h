// The obsolete zone names of an e-mail's Date field, read ignoring case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// `date` with a zone after its time that is an obsolete name (RFC 5322 4.3: UT, GMT, EST, EDT, CST,
// CDT, MST, MDT, PST, PDT, or a military letter, in any case) given as its offset ("-0600"; a military
// letter as "-0000", since their signs were given the wrong way round in RFC 822); nothing when its
// zone is no such name.
std::optional<std::string> WithNumericZone(std::string_view date);
