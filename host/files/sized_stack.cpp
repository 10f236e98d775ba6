/*
 * Lends a job a pthread with a stack of the requested size and joins that thread before returning,
 * so the job can be passed by address, uncopied, and still outlive its use there.
 */
#include "sized_stack.h"

#include <pthread.h>

namespace orhost {
namespace files {

namespace {

void* Run(void* job) {
  (*static_cast<const std::function<void()>*>(job))();
  return nullptr;
}

}  // namespace

void RunWithStack(std::size_t bytes, const std::function<void()>& job) {
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0;
  if (started) {
    started = pthread_attr_setstacksize(&attr, bytes) == 0 &&
              pthread_create(&thread, &attr, Run, const_cast<std::function<void()>*>(&job)) == 0;
    pthread_attr_destroy(&attr);
  }
  if (started)
    pthread_join(thread, nullptr);
  else
    job();
}

}  // namespace files
}  // namespace orhost
