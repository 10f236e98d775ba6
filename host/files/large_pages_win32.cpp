#include "large_pages.h"

namespace orhost {
namespace files {

// Large pages need a privilege a host rarely holds: the pages as they come.
void AskLargePages(void*, std::size_t) {}

}  // namespace files
}  // namespace orhost
