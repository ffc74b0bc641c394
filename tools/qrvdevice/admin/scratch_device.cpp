// A throwaway device for the administrator's tools.
#include "tools/qrvdevice/admin/scratch_device.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>

#include "launcher/launcher.h"
#include "tools/qrvdevice/emulator/commands.h"

namespace fs = std::filesystem;

namespace {

// Every registry change of a device replaces a file: a device in memory costs no disk.
fs::path scratchBase() {
  // Both filesystem calls take an error code, so neither throws: a failed check counts as no
  // /dev/shm, and the system's temporary directory is used instead.
  std::error_code error;
  if (fs::is_directory("/dev/shm", error)) return "/dev/shm";
  return fs::temp_directory_path(error);
}

// The device's own locks are not part of its state and stay behind.
bool isLockFile(const fs::path& relative) {
  // Only these two exact paths under state count as locks; any other file in state is copied.
  return relative == fs::path("state") / "lock" || relative == fs::path("state") / "registry.lock";
}

}  // namespace

ScratchDevice::ScratchDevice() {
  // The counter is shared by all scratch devices of the process, so two made at the same clock
  // tick with the same random number still get different directories.
  static std::atomic<unsigned> counter{0};
  path_ = scratchBase() /
          ("qrvdevice-scratch-" + std::to_string(std::random_device()()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
           std::to_string(counter++));
}

ScratchDevice::~ScratchDevice() {
  root_.reset();  // the process points back at its own device first
  std::error_code ignored;
  // Errors are ignored, so destruction never throws, and a directory that cannot be removed stays
  // behind.
  fs::remove_all(path_, ignored);
}

device::Result ScratchDevice::create(const LoadableState& state) {
  std::error_code error;
  fs::create_directories(path_ / "files", error);
  // The state directory is tried only when files was made, so the one error check below covers
  // both.
  if (!error) fs::create_directories(path_ / "state", error);
  if (error) {
    return device::Result::failure("cannot make a scratch device in " + path_.string() + ": " +
                                   error.message());
  }
  // The device is entered before the lock is taken, so the lock is held on the scratch device.
  enter();
  device::Lock lock;
  if (!lock.held()) return device::Result::failure(lock.status().problem());
  if (device::Result made = createDevice(state); !made) return made;
  installPlugin();
  return device::Result();
}

device::Result ScratchDevice::copyOf(const fs::path& root) {
  {
    // One consistent copy: no call of a running launcher changes the device halfway through.
    device::Lock lock;
    if (!lock.held()) return device::Result::failure(lock.status().problem());
    std::error_code error;
    fs::create_directories(path_, error);
    // The loop stops at the first error; a failed copy is reported inside the loop, and a failed
    // read of the source after it.
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
         it.increment(error)) {
      const fs::path relative = it->path().lexically_relative(root);
      // Skipping the source's locks keeps its held locks from showing up in the copy.
      if (isLockFile(relative)) continue;
      const fs::path target = path_ / relative;
      if (it->is_symlink(error)) {
        fs::copy_symlink(it->path(), target, error);
      } else if (it->is_directory(error)) {
        fs::create_directories(target, error);
      } else {
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
      }
      if (error) {
        return device::Result::failure("cannot copy " + it->path().string() + ": " +
                                       error.message());
      }
    }
    if (error) {
      return device::Result::failure("cannot read " + root.string() + ": " + error.message());
    }
  }
  // The scratch device is entered only after the block's lock on the source is released.
  enter();
  return device::Result();
}

device::Result ScratchDevice::place(const Text& devicePath, const std::string& bytes) const {
  std::string host;
  if (!device::hostPath(devicePath.c_str(), host)) {
    return device::Result::failure("cannot place " + textToUtf8(devicePath.c_str()) +
                                   " on the scratch device");
  }
  // trunc replaces any earlier content, and binary writes the bytes unchanged; a file that failed
  // to open fails the check below.
  std::ofstream file(host, std::ios::binary | std::ios::trunc);
  file << bytes;
  if (!file) return device::Result::failure("cannot write " + host);
  return device::Result();
}

void ScratchDevice::enter() { root_.emplace(path_.string()); }

device::Result ScratchDevice::load(const LoadableState& state) {
  device::Lock lock;
  if (!lock.held()) return device::Result::failure(lock.status().problem());
  return writeLoadableState(state);
}
