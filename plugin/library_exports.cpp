// The data link's objects enter the library whole (see CMakeLists.txt); its
// exported names are the ones its headers mark. On Windows this is the
// library's only source.
#include "verimast/datalink.h"
#include "verimast/stream.h"
