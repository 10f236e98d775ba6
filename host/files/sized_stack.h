// Running a job on a thread whose stack is as large as the job needs, while
// the caller waits: the caller's own stack (a UI thread's may be a megabyte)
// says nothing about what a recursive library needs for the input it accepts.
#pragma once

#include <cstddef>
#include <functional>

namespace orhost {
namespace files {

// Runs `job` to its end on a thread with a stack of `bytes`; on the calling
// thread when no such thread can be made.
void RunWithStack(std::size_t bytes, const std::function<void()>& job);

}  // namespace files
}  // namespace orhost
