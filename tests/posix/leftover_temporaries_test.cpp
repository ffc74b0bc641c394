// What a writer that ended in the middle of a durable write leaves, and what the device removes
// afterwards: the temporaries of ended processes, a document's save and the registry's new file;
// never a running writer's temporary nor a file that only looks like one.
#include "platform/device.h"

#include "support/temp_device.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The id of a process that has ended.
std::string endedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return std::to_string(child);
}

TEST(LeftoverTemporaries, TheEndedWritersAreRemovedAndTheRunningOnesKept) {
  TempDevice dev;
  const std::string ended = endedProcess();
  const std::string running = std::to_string(::getpid());
  const std::vector<std::string> leftovers = {
      "files/Windows/QRVConfig.dll.copy-" + ended, "files/Temp/out.xml.copy-" + ended,
      "files/Program Files/Agent/Mirdak/QRVall.cfg.new-" + ended,
      "files/Temp/CVConfiguration.xml.saving", "state/windows.new-" + ended,
      "state/registry.reg.new"};
  const std::vector<std::string> kept = {
      "files/Temp/out.xml.copy-" + running, "state/windows.new-" + running,
      "files/Temp/notes.copy-final.txt", "files/Temp/a.new", "files/Temp/.new-" + ended,
      "state/registry.reg"};
  for (const std::string& name : leftovers) writeHostFile(dev.root() / name, "x");
  for (const std::string& name : kept) writeHostFile(dev.root() / name, "x");

  device::Lock lock;
  ASSERT_TRUE(lock.held());
  device::Result removed = device::removeLeftoverTemporaries();
  EXPECT_TRUE(removed.ok()) << removed.problem();
  for (const std::string& name : leftovers) {
    EXPECT_FALSE(std::filesystem::exists(dev.root() / name)) << name;
  }
  for (const std::string& name : kept) {
    EXPECT_TRUE(std::filesystem::exists(dev.root() / name)) << name;
  }
}

}  // namespace
