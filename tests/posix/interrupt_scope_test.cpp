// The requests to stop that a program running a device program catches while it waits: which
// one arrived, and the process's own handling back once the scope ends.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <signal.h>

namespace {

TEST(InterruptScope, TellsTheFirstRequestAndKeepsTheProcessRunning) {
  device::InterruptScope scope;
  EXPECT_FALSE(scope.arrived());
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_EQ(std::raise(SIGINT), 0);
  const device::Interrupt arrived = scope.arrived();
  EXPECT_EQ(arrived.signal, SIGTERM);
  EXPECT_STREQ(arrived.name, "SIGTERM");
}

TEST(InterruptScope, EachScopeStartsWithoutARequest) {
  {
    device::InterruptScope first;
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(first.arrived().signal, SIGINT);
  }
  device::InterruptScope second;
  EXPECT_FALSE(second.arrived());
}

TEST(InterruptScope, GivesBackTheHandlingItFound) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before = {};
  ASSERT_EQ(::sigaction(SIGINT, &ignore, &before), 0);
  { device::InterruptScope scope; }
  struct sigaction after = {};
  ASSERT_EQ(::sigaction(SIGINT, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

}  // namespace
