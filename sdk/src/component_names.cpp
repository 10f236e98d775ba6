// The long names of the scene's components, counted, so that a new object
// learns whether its name is taken without a walk over every object.
#include "state.h"

#include <cstdlib>

namespace ORSDK2015 {
namespace detail {

void TakeName(const std::string& pName) { ++State().names[pName]; }

void ReleaseName(const std::string& pName) {
  HostState& s = State();
  auto it = s.names.find(pName);
  if (it == s.names.end()) return;
  if (--it->second > 0) return;
  s.names.erase(it);
  // "base n" is free again: the search for base's next name starts there.
  std::size_t space = pName.rfind(' ');
  if (space == std::string::npos || space + 1 == pName.size()) return;
  char* end = nullptr;
  unsigned long n = std::strtoul(pName.c_str() + space + 1, &end, 10);
  if (*end != '\0' || n == 0 || n > 0xffffffffUL) return;
  auto hint = s.freeSuffix.find(pName.substr(0, space));
  if (hint != s.freeSuffix.end() && n < hint->second) hint->second = static_cast<unsigned>(n);
}

bool NameTaken(const std::string& pName) { return State().names.count(pName) != 0; }

std::string UniqueName(const std::string& pName) {
  if (pName.empty() || !NameTaken(pName)) return pName;
  unsigned& n = State().freeSuffix.emplace(pName, 1u).first->second;
  for (;; ++n) {
    std::string candidate = pName + " " + std::to_string(n);
    if (!NameTaken(candidate)) {
      ++n;  // taken by the caller now
      return candidate;
    }
  }
}

}  // namespace detail
}  // namespace ORSDK2015
