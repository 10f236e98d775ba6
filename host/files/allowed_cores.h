// How many cores this process may run on: its affinity, which a launcher,
// a container or `taskset` may narrow below the machine's count.
#pragma once

namespace orhost {
namespace fbx {

// At least 1.
unsigned AllowedCores();

}  // namespace fbx
}  // namespace orhost
