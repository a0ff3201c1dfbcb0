// frei0r's header for C++: C linkage, and the entry points it declares visible from a build that hides the rest
#pragma once

// frei0r.h has no C++ guard. The plug-in is built with hidden visibility,
// and the host looks up exactly the functions this header declares.
#pragma GCC visibility push(default)
extern "C" {
#include <frei0r.h>
}
#pragma GCC visibility pop
