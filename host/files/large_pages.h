// A hint for memory that is about to be filled once, whole (a file's bytes
// read into it): large pages, where the system gives them on request, so the
// filling costs a few page faults rather than one a page.
#pragma once

#include <cstddef>

namespace orhost {
namespace files {

void AskLargePages(void* pBegin, std::size_t pBytes);

}  // namespace files
}  // namespace orhost
