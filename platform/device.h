// The device as a whole: where its files and the emulator's state live on the host, the
// state files (journals, report log), and the device-wide lock.
#pragma once

#include "platform/result.h"
#include "platform/text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace device {

// The host folder that stands for the device (POSIX: $QRV_DEVICE_ROOT, else "device" in the
// current folder; Windows: the system drive's root).
std::string rootDir();

// Points this process, and the programs it starts, at another device root.
void setRootDir(const std::string& dir);

// Points this process at another device root for as long as the scope lives, and back at the
// root it had when the scope ends, however it ends.
class RootScope {
 public:
  explicit RootScope(const std::string& dir) : previous_(rootDir()) { setRootDir(dir); }
  ~RootScope() { setRootDir(previous_); }
  RootScope(const RootScope&) = delete;
  RootScope& operator=(const RootScope&) = delete;

 private:
  std::string previous_;
};

// The host folder that holds the running program (its own executable's folder), so that a
// tool can find what was built beside it; empty when it cannot be told.
std::string programDir();

// The names of a device path: "\" and "/" both separate, empty and "." names count for
// nothing, ".." takes back one name. A ".." above the root takes back nothing and is reported:
// the platform refuses such a path, the launcher's comparison stays at the root.
struct DevicePath {
  std::vector<Text> names;
  bool climbsAboveRoot = false;
};
DevicePath splitDevicePath(const WCHAR* path);

// The host path of a device path, or false when the path climbs above the device's root or
// passes a symbolic link that leads out of it (POSIX).
// Existing names are matched without regard to letter case; the rest is kept as written.
bool hostPath(const WCHAR* devicePath, std::string& host);

// State files of the emulator, kept beside the device's files where no device path reaches
// (POSIX: <root>/state; Windows: \QRVState). Names are plain file names such as "calls".
std::string statePath(const char* name);
// Appends one line (no newline inside) in one write, so that lines of several processes never
// mix. A failure when the state folder cannot be written.
Result appendStateLine(const char* name, const std::string& line);
// The lines of a state file, oldest first; empty when the file is absent.
std::vector<std::string> readStateLines(const char* name);
// Removes the file, durably (the state folder is synced); clearing an absent file is ok.
Result clearStateFile(const char* name);
// Replaces the state file with `content`, durably: see replaceHostFile.
Result replaceStateFile(const char* name, const std::string& content);

// Replaces the host file at `hostPath` with `content` durably: a new file is written beside
// it and synced, renamed over it, and the folder is synced, so that a reader, or the device
// after a power cut, finds the old file or the whole new one, never a part. A failure names
// the file and the system's reason; the old file is then left as it was.
Result replaceHostFile(const std::string& hostPath, const std::string& content);

// Removes the temporary files that device programs left when they ended in the middle of a
// durable write (a replace's or a copy's new file, a document being saved, the registry's new
// file), below the device's files and its state; a temporary that a running program is still
// writing is kept. The caller holds the device lock, so that no device call is writing one.
// A failure names a leftover that could not be removed.
Result removeLeftoverTemporaries();

// The tag of the run this process belongs to (empty: none), which a program that starts the
// launcher sets for it and its manager calls, so that what each run logs can be told apart.
std::string runTag();
// Sets the tag for this process and the programs it starts.
void setRunTag(const std::string& tag);

// Holds the device-wide lock from construction to destruction. Calls on one device never
// interleave: a second process waits. The lock may be taken again by the holder's own process.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool held() const { return status_.ok(); }
  // Why the lock could not be taken.
  const Result& status() const { return status_; }

  // Makes the registry writes made while the lock is held durable now, in one commit, and
  // says whether they are: a failure names the file and the system's reason, and the writes
  // are then lost (the registry keeps the state of the last commit). A call commits before it
  // returns, so that its caller may rely on what it stored; writes after this commit land
  // when the lock is let go.
  Result commit();

 private:
  Result status_ = Result::failure("");
  // The lock file this object holds, and the process that took it: it lets go of that one
  // even when the device root changed in between, and a forked child of none.
  std::string path_;
  unsigned long process_ = 0;
};

// Holds the run lock (a state file of its own, beside the device lock) from construction to
// destruction: a program that runs the launcher and tells what that run did holds it for the
// whole run, so that two such runs on one device follow each other. A second process waits,
// and can say that it did.
class RunLock {
 public:
  RunLock();
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  bool held() const { return status_.ok(); }
  const Result& status() const { return status_; }
  // Whether another process held the lock when this one asked for it.
  bool waited() const { return waited_; }

 private:
  Result status_ = Result::failure("");
  bool waited_ = false;
  std::intptr_t handle_ = 0;
};

// The registry as this process last found it: ok, or what is wrong with it (which file, which
// line, what could not be written), for tools that explain a failed Reg* call to a person.
// Ok again once the registry was read or written whole.
Result registryStatus();

// How many times this process put a new registry file in place, on any device: a call before
// and after which it is the same changed no setting. (Where the registry is the system's, the
// count grows at every look, so that nothing is ever taken for unchanged.)
std::uint64_t registryReplacements();

}  // namespace device
