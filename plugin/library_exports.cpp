// The data link enters this library whole (see CMakeLists.txt); its exported
// names are the ones its headers mark. Nothing else is defined here yet.
#include "verimast/datalink.h"
#include "verimast/stream.h"
