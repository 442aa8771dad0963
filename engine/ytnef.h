// The one place that includes libytnef's header: it lacks an extern "C" guard, needs <cstdio> first,
// and defines BYTE, WORD, DWORD as macros, so public engine headers never include this one.
#pragma once

#include <cstddef>
#include <cstdio>

extern "C" {
#include <ytnef.h>
}
