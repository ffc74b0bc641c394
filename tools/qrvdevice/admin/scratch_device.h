// A throwaway device for the administrator's tools: a folder of its own (in memory-backed
// storage where the host has some), which the process points at while the scratch device
// lives and which is removed when it ends, however it ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/device.h"
#include "platform/result.h"
#include "tools/qrvdevice/state/device_state.h"

class ScratchDevice {
 public:
  // An empty folder, not yet pointed at.
  ScratchDevice();
  ~ScratchDevice();
  ScratchDevice(const ScratchDevice&) = delete;
  ScratchDevice& operator=(const ScratchDevice&) = delete;

  // Lays down the device image with the state given, and the plug-in where the manager loads
  // it from, as the launcher puts it there; the process then points at this device.
  device::Result create(const LoadableState& state);
  // A copy of the device at `root`, file by file (its lock files stay behind); the process then
  // points at the copy.
  device::Result copyOf(const std::filesystem::path& root);
  // Replaces the settings, registry values and windows of the device by `state`.
  device::Result load(const LoadableState& state);

  // Writes `bytes` to the file at `devicePath` (its folder must exist), as a delivery does.
  device::Result place(const Text& devicePath, const std::string& bytes) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  void enter();

  std::filesystem::path path_;
  std::optional<device::RootScope> root_;
};
