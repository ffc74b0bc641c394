// The identity of a file: read twice, the same file gives the same; written again in place
// with the same bytes and its modification time put back, it is another delivery, told by its
// status-change time alone.
#include "platform/device.h"
#include "platform/file_identity.h"

#include "support/temp_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// The host file of the device path \Temp\a.cfg (the device's own place for it on each target).
std::filesystem::path hostFile() {
  std::string host;
  EXPECT_TRUE(device::hostPath(WSTR("\\Temp\\a.cfg"), host));
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  return host;
}

TEST(FileIdentity, TellsTheSameFileFromTheSameBytesDeliveredAgain) {
  TempDevice device;
  const auto path = hostFile();
  writeHostFile(path, "<configuration/>");
  // A whole second, which every target's file times can be set to exactly.
  const std::filesystem::file_time_type modified(std::chrono::duration_cast<std::chrono::seconds>(
      std::filesystem::last_write_time(path).time_since_epoch()));
  std::filesystem::last_write_time(path, modified);

  device::FileIdentity first, again;
  ASSERT_TRUE(device::readFileIdentity(WSTR("\\Temp\\a.cfg"), first).ok());
  ASSERT_TRUE(device::readFileIdentity(WSTR("\\temp\\A.CFG"), again).ok());
  EXPECT_TRUE(first == again);
  EXPECT_EQ(first.size, 16u);
  const std::string bytes = "<configuration/>";
  EXPECT_EQ(first.contentHash,
            device::hashContent(device::kContentHashStart,
                                reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));

  // The same bytes, in the same file, with the modification time put back.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  writeHostFile(path, "<configuration/>");
  std::filesystem::last_write_time(path, modified);
  device::FileIdentity delivered;
  ASSERT_TRUE(device::readFileIdentity(WSTR("\\Temp\\a.cfg"), delivered).ok());
  EXPECT_EQ(delivered.size, first.size);
  EXPECT_EQ(delivered.fileId, first.fileId);
  EXPECT_EQ(delivered.modified, first.modified);
  EXPECT_EQ(delivered.contentHash, first.contentHash);
  EXPECT_NE(delivered.changed, first.changed);
  EXPECT_FALSE(delivered == first);

  // Other bytes of the same length.
  writeHostFile(path, "<configuratioN/>");
  device::FileIdentity other;
  ASSERT_TRUE(device::readFileIdentity(WSTR("\\Temp\\a.cfg"), other).ok());
  EXPECT_NE(other.contentHash, first.contentHash);
}

TEST(FileIdentity, AFileThatCannotBeReadIsAFailureThatNamesIt) {
  TempDevice device;
  device::FileIdentity identity;
  device::Result missing = device::readFileIdentity(WSTR("\\Temp\\missing.cfg"), identity);
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.problem().find("missing.cfg"), std::string::npos) << missing.problem();
  EXPECT_FALSE(device::readFileIdentity(WSTR("\\..\\outside.cfg"), identity).ok());
}

}  // namespace
