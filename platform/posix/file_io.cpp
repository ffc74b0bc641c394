// Small POSIX file-I/O helpers: whole reads and writes, the locks, the traced steps of a
// durable write, and the temporaries a crashed writer leaves.
#include "platform/posix/file_io.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace posixio {
namespace {

// Read again at every step, so setting or clearing it takes effect at the next traced step.
constexpr char kTraceVariable[] = "QRV_FILE_TRACE";

// Appends one step to the trace, when one is asked for: a line "STEP<TAB>PATH<TAB>OTHER<TAB>
// LENGTH", then LENGTH bytes of data and a line break. One write per step, so that the steps
// of several processes never mix.
void trace(const char* step, const std::string& path, const std::string& other = std::string(),
           const char* data = nullptr, std::size_t size = 0) {
  const char* file = std::getenv(kTraceVariable);
  if (!file || !*file) return;
  // Callers read errno after a traced step (replaceFile stores it as the error), so the trace's
  // own open and write must not change it.
  const int saved = errno;
  std::string record = std::string(step) + '\t' + path + '\t' + other + '\t' +
                       std::to_string(size) + '\n';
  // The data follows its header, and LENGTH lets a reader skip it even when it holds line breaks:
  // a write of "ab\n" gives the header ending in 3, then "ab\n", then one more line break.
  if (size) record.append(data, size);
  record += '\n';
  int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    writeAll(fd, record);
    ::close(fd);
  }
  errno = saved;
}

// Whether the process that a temporary's name carries has ended.
bool processEnded(const std::string& digits) {
  // At most nine digits, so the number fits a pid_t; anything else is treated as a living process.
  if (digits.empty() || digits.size() > 9) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  const pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
  // Signal 0 sends nothing; only ESRCH proves the process is gone, so a process of another user
  // (EPERM) counts as alive and its temporary is kept.
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

// Retries a read cut short by a signal; -1 on any other error, 0 at end of file.
long readSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

// On an error it returns false with what was read so far left in `out`.
bool readAll(int fd, std::string& out) {
  out.clear();
  char buffer[65536];
  for (;;) {
    long n = readSome(fd, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress is reported as EIO, so callers that print strerror still give
    // a reason.
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool lockExclusive(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// False both when another holder has the lock and on any other error; lockDeviceFile takes false
// as busy and then waits with lockExclusive.
bool tryLockExclusive(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Any earlier descriptor is closed first; the file is truncated, so nothing of an earlier content
// remains.
bool NewFile::create(const std::string& path, unsigned mode) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd_ < 0) return false;
  path_ = path;
  trace("create", path_);
  return true;
}

bool NewFile::write(const char* data, std::size_t size) {
  if (!writeAll(fd_, data, size)) return false;
  trace("write", path_, std::string(), data, size);
  return true;
}

bool NewFile::sync() {
  int rc;
  do {
    rc = ::fsync(fd_);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return false;
  trace("sync", path_);
  return true;
}

// fd_ is cleared whatever close returns, so the destructor never closes the same descriptor twice.
bool NewFile::close() {
  if (fd_ < 0) return true;
  const int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

// The caller owns the returned descriptor; the destructor will no longer close it.
int NewFile::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// These steps are traced only once they have succeeded, so a trace lists what happened on disk.
bool renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  trace("rename", from, to);
  return true;
}

bool linkFile(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  trace("link", from, to);
  return true;
}

bool removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return false;
  trace("remove", path);
  return true;
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool syncFolder(const std::string& folder) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  int rc;
  do {
    rc = ::fsync(dir);
  } while (rc != 0 && errno == EINTR);
  // errno is kept across close, so the caller sees the fsync's error.
  int error = errno;
  ::close(dir);
  errno = error;
  if (rc == 0) trace("syncfolder", folder);
  return rc == 0;
}

std::string temporaryBeside(const std::string& target, const char* marker) {
  return target + marker + std::to_string(::getpid());
}

// Removes only names that start with the target's name plus the marker and end in the number of a
// process that has ended, so a writer still running keeps its temporary. Names are gathered first
// and removed after the folder is closed.
void removeStaleTemporaries(const std::string& target, const char* marker) {
  const std::string folder = folderOf(target);
  const std::size_t slash = target.rfind('/');
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + marker;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (struct dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        processEnded(name.substr(prefix.size()))) {
      stale.push_back(folder + "/" + name);
    }
  }
  ::closedir(d);
  for (const std::string& path : stale) removeFile(path);
  if (!stale.empty()) syncFolder(folder);
}

bool isLeftoverTemporary(const std::string& name) {
  for (const char* marker : {kReplaceMarker, kCopyMarker}) {
    const std::size_t at = name.rfind(marker);
    // The number must follow the last occurrence of the marker, with something before it; save
    // temporaries count by their ending alone.
    if (at != std::string::npos && at > 0 && processEnded(name.substr(at + std::strlen(marker)))) {
      return true;
    }
  }
  const std::size_t length = std::strlen(kSaveMarker);
  return name.size() > length && name.compare(name.size() - length, length, kSaveMarker) == 0;
}

// Writes a temporary, syncs it, closes it, renames it over the path, then syncs the folder; before
// the rename a failure removes the temporary and leaves the old file. `error` holds the errno of
// the first failing step.
bool replaceFile(const std::string& path, const std::string& content, int& error) {
  removeStaleTemporaries(path, kReplaceMarker);
  const std::string temporary = temporaryBeside(path, kReplaceMarker);
  NewFile file;
  bool ok = file.create(temporary) && file.write(content) && file.sync();
  if (!ok) error = errno;
  // A close error counts only when every earlier step succeeded, so `error` keeps the first
  // failure.
  if (!file.close() && ok) {
    ok = false;
    error = errno;
  }
  if (ok && !renameFile(temporary, path)) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename has already put the new content in place; false here means only that it is not yet
  // durable.
  if (!syncFolder(folderOf(path))) {
    error = errno;
    return false;
  }
  return true;
}

}  // namespace posixio
