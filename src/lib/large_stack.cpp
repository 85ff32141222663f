/*
 * Runs a callback on a thread with a chosen stack size and blocks until it ends. Because
 * run_on_thread joins before returning, Start and the callback can stay on the caller's stack, and
 * the caller can read the callback's results without a lock.
 */
#include "lib/large_stack.h"

#include <pthread.h>

#include <cstring>

namespace ovela::lib {

namespace {

struct Start {
  const std::function<void()>* work;
  std::string name;
};

// An exception that leaves `work` ends the process, so callers must catch inside it.
void* thread_main(void* arg) {
  auto* start = static_cast<Start*>(arg);
  // Linux allows 15 bytes plus the terminator and refuses a longer name outright.
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  (*start->work)();
  return nullptr;
}

std::string size_text(std::size_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + "MiB";
  return std::to_string(bytes) + " bytes of";
}

}  // namespace

Status run_on_thread(std::size_t stack_size, const std::string& name,
                     const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  Start start{&work, name};
  pthread_t thread{};
  // pthread calls return the error number rather than setting errno, so `rc` itself goes to
  // strerror.
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    return Status::error("unable to create thread with " + size_text(stack_size) +
                         " stack: " + std::strerror(rc));
  pthread_join(thread, nullptr);
  return Status::ok();
}

}  // namespace ovela::lib
