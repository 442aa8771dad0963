// The one place that includes libytnef's header: it lacks an extern "C" guard, needs <cstdio> first,
// and defines BYTE, WORD, DWORD as macros. Only the files that call libytnef include this one (the
// engine's record, readers and writers, and msg/'s readers); the headers that other folders include
// never reach it (tests/layering checks that).
#pragma once

#include <cstddef>
#include <cstdio>

// This header shadows the library's own on the include path, so the build names that one by its
// full path.
extern "C" {
#include TARNWICK_YTNEF_HEADER
}
