/*
 * Checks that run_on_thread runs a callable on a thread with the requested stack size and name,
 * and that it reports an error without running the callable when the thread cannot be created.
 */
#include "lib/large_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <string>

using namespace ovela::lib;

TEST(ContextThread, RunsWithEightMebibyteStackAndItsName) {
  std::size_t stack = 0;
  // Linux limits a thread name to 16 bytes with its ending zero; "context-create" needs 15.
  char name[16] = {};
  // The callable writes to locals by reference, so the checks below rely on it having finished
  // when run_on_thread returns.
  const auto st = run_on_thread(kContextStackSize, "context-create", [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  ASSERT_TRUE(st.is_ok()) << st.message();
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_STREQ(name, "context-create");
}

TEST(ContextThread, ReportsAThreadThatCannotStart) {
  bool ran = false;
  // No machine can give a thread a stack of 2^62 bytes.
  const auto st = run_on_thread(std::size_t{1} << 62, "context-create", [&] { ran = true; });
  EXPECT_FALSE(st.is_ok());
  EXPECT_FALSE(ran);
  // 2^62 bytes divided by 2^20 is 2^42, or 4398046511104 MiB. The system's reason after the colon
  // is left open.
  EXPECT_EQ(st.message().rfind("unable to create thread with 4398046511104MiB stack: ", 0), 0u)
      << st.message();
}
