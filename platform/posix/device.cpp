// The emulated device on POSIX: its root folder, device paths, state files, and the device
// lock's descriptor (device_common.cpp keeps its bookkeeping).
#include "platform/device.h"

#include "platform/posix/device_internal.h"
#include "platform/posix/file_io.h"
#include "platform/posix/registry_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace device {
namespace {

constexpr char kRootVariable[] = "QRV_DEVICE_ROOT";
constexpr char kRunTagVariable[] = "QRV_RUN_TAG";

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `dir` whose name equals `name` without regard to case; an exact match wins.
bool findEntryNoCase(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  Text wanted = detail::foldText(textFromUtf8(name));
  bool any = false;
  while (struct dirent* entry = ::readdir(d)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (candidate == name) {
      found = candidate;
      any = true;
      break;
    }
    if (!any && detail::foldText(textFromUtf8(candidate)) == wanted) {
      found = candidate;
      any = true;
    }
  }
  ::closedir(d);
  return any;
}

// A symbolic link below files/ could point anywhere on the host; it is followed only when
// what it names lies inside files/ (a link that names nothing is refused too).
bool linkStaysInside(const std::string& path, const std::string& filesDir) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  char* target = ::realpath(path.c_str(), nullptr);
  char* files = ::realpath(filesDir.c_str(), nullptr);
  bool inside = false;
  if (target && files) {
    const std::string t(target), f(files);
    inside = t.size() > f.size() && t.compare(0, f.size(), f) == 0 && t[f.size()] == '/';
  }
  std::free(target);
  std::free(files);
  return inside;
}

}  // namespace

namespace detail {

Text foldText(const Text& s) {
  Text out(s);
  for (auto& c : out) c = textFoldCase(c);
  return out;
}

Result ensureStateDir() {
  std::string root = rootDir();
  std::string state = root + "/state";
  if (isDirectory(state)) return Result();
  ::mkdir(root.c_str(), 0755);
  if (::mkdir(state.c_str(), 0755) != 0 && errno != EEXIST) {
    return Result::failure("cannot create the state folder " + state + ": " +
                           std::strerror(errno));
  }
  return Result();
}

Result appendToStateFile(const std::string& path, const std::string& data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Result::failure("cannot open " + path + ": " + std::strerror(errno));
  Result written;
  if (!posixio::writeAll(fd, data)) {
    written = Result::failure("cannot write " + path + ": " + std::strerror(errno));
  }
  ::close(fd);
  return written;
}

bool readStateFile(const std::string& path, std::string& content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string read;
  bool ok = posixio::readAll(fd, read);
  content += read;
  ::close(fd);
  return ok;
}

Result lockDeviceFile(const std::string& path, LockHandle& handle, bool* waited) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return Result::failure("cannot open the device lock " + path + ": " + std::strerror(errno));
  }
  bool busy = false;
  if (waited) {
    busy = !posixio::tryLockExclusive(fd);
    *waited = busy;
  }
  if ((!waited || busy) && !posixio::lockExclusive(fd)) {
    Result failed = Result::failure("cannot lock " + path + ": " + std::strerror(errno));
    ::close(fd);
    return failed;
  }
  handle = fd;
  return Result();
}

// Closing the only descriptor releases the lock; an inherited copy leaves the parent's.
void unlockDeviceFile(LockHandle handle) { ::close(static_cast<int>(handle)); }

unsigned long currentProcess() { return static_cast<unsigned long>(::getpid()); }

void beginRegistryTransaction() { regstore::beginTransaction(); }
void endRegistryTransaction() { regstore::endTransaction(); }

Result commitRegistryTransaction() {
  std::string problem;
  if (regstore::commitTransaction(problem) == ERROR_SUCCESS) return Result();
  return Result::failure(problem.empty() ? statePath("registry.reg") + ": cannot be written"
                                         : problem);
}

}  // namespace detail

namespace {

// The root as this process knows it: taken from the environment once, and kept with every
// change setRootDir makes (which hands it to the programs the process starts as well). The
// registry asks for its file's path on every call, and reading the environment each time
// would cost more than the call. Never destroyed: a static object's destructor (a scope that
// points the process back at its earlier root) may still ask for it at exit.
std::string& knownRoot() {
  static std::string* root = [] {
    const char* value = std::getenv(kRootVariable);
    return new std::string(value && *value ? value : "device");
  }();
  return *root;
}

std::uint64_t& generation() {
  static std::uint64_t value = 1;
  return value;
}

}  // namespace

namespace detail {
std::uint64_t rootGeneration() { return generation(); }
}  // namespace detail

std::string rootDir() { return knownRoot(); }

void setRootDir(const std::string& dir) {
  ::setenv(kRootVariable, dir.c_str(), 1);
  knownRoot() = dir.empty() ? std::string("device") : dir;
  ++generation();
}

bool hostPath(const WCHAR* devicePath, std::string& host) {
  // ".." may never leave files/.
  std::vector<std::string> names;
  if (!detail::devicePathNames(devicePath, names)) return false;

  const std::string files = rootDir() + "/files";
  std::string result = files;
  bool existing = isDirectory(result);
  for (const auto& name : names) {
    std::string found;
    if (existing && findEntryNoCase(result, name, found)) {
      result += "/" + found;
      if (!linkStaysInside(result, files)) return false;
      existing = isDirectory(result);
    } else {
      result += "/" + name;
      existing = false;
    }
  }
  host = result;
  return true;
}

std::string statePath(const char* name) {
  // Built in one allocation: the registry asks for its file's path on every call.
  const std::string& root = knownRoot();
  if (!name) name = "";
  std::string path;
  path.reserve(root.size() + std::strlen(name) + 8);
  path += root;
  path += "/state/";
  path += name;
  return path;
}

Result clearStateFile(const char* name) {
  std::string path = statePath(name);
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return Result();
    return Result::failure("cannot clear " + path + ": " + std::strerror(errno));
  }
  // The removal lives in the folder: until it is synced, a power cut may bring the file back.
  if (!posixio::syncFolder(posixio::folderOf(path))) {
    return Result::failure("cannot clear " + path + " durably: " + std::strerror(errno));
  }
  return Result();
}

Result replaceHostFile(const std::string& hostPath, const std::string& content) {
  int error = 0;
  if (posixio::replaceFile(hostPath, content, error)) return Result();
  return Result::failure(hostPath + ": " + std::strerror(error));
}

Result removeLeftoverTemporaries() {
  namespace fs = std::filesystem;
  regstore::removeLeftoverNewFile();
  std::vector<std::string> leftovers;
  for (const char* folder : {"/files", "/state"}) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(rootDir() + folder, error);
         !error && it != fs::end(it); it.increment(error)) {
      if (it->is_regular_file(error) &&
          posixio::isLeftoverTemporary(it->path().filename().string())) {
        leftovers.push_back(it->path().string());
      }
    }
  }
  for (const std::string& path : leftovers) {
    if (!posixio::removeFile(path) && errno != ENOENT) {
      return Result::failure("cannot remove " + path + ": " + std::strerror(errno));
    }
    posixio::syncFolder(posixio::folderOf(path));
  }
  return Result();
}

std::string runTag() {
  const char* value = std::getenv(kRunTagVariable);
  return value ? value : "";
}

void setRunTag(const std::string& tag) {
  if (tag.empty()) {
    ::unsetenv(kRunTagVariable);
  } else {
    ::setenv(kRunTagVariable, tag.c_str(), 1);
  }
}

}  // namespace device
