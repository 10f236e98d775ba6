#include "large_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace orhost {
namespace files {

void AskLargePages(void* pBegin, std::size_t pBytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Whole pages inside the range only; a refusal changes nothing.
  const std::uintptr_t page = 4096, at = reinterpret_cast<std::uintptr_t>(pBegin);
  const std::uintptr_t first = (at + page - 1) / page * page, last = (at + pBytes) / page * page;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)pBegin;
  (void)pBytes;
#endif
}

}  // namespace files
}  // namespace orhost
