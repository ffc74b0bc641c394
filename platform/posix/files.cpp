// Files of the emulated device: device paths mapped below the device root's files/ folder.
#include "platform/files.h"

#include "platform/device.h"
#include "platform/file_identity.h"
#include "platform/posix/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

DWORD errorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_WRITE_FAULT;
  }
}

// The host path of a device path; a path that names nothing on the device fails.
bool resolve(LPCWSTR devicePath, std::string& host) {
  if (!devicePath || !device::hostPath(devicePath, host)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

// A missing file in a missing folder is a missing path, as the device reports it.
DWORD missingError(const std::string& host) {
  std::string folder = host.substr(0, host.rfind('/'));
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                   : ERROR_PATH_NOT_FOUND;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool copyContent(int from, posixio::NewFile& to) {
  char buffer[65536];
  for (;;) {
    long n = posixio::readSome(from, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!to.write(buffer, static_cast<std::size_t>(n))) return false;
  }
}

// 100 ns intervals since 1601, the epoch of the device's file times.
std::uint64_t fileTicks(const struct timespec& t) {
  return (static_cast<std::uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
         static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

// True when the file at `target` holds exactly what `in` holds (read from its start).
bool sameContent(int in, const struct stat& from, const std::string& target) {
  struct stat st;
  int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == from.st_size;
  std::string mine, theirs;
  if (same) same = posixio::readAll(fd, theirs) && posixio::readAll(in, mine) && mine == theirs;
  ::close(fd);
  ::lseek(in, 0, SEEK_SET);
  return same;
}

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

BOOL CopyFileW(LPCWSTR existingFile, LPCWSTR newFile, BOOL failIfExists) {
  std::string source, target;
  if (!resolve(existingFile, source) || !resolve(newFile, target)) return FALSE;
  // Without O_NONBLOCK, opening a pipe would wait for a writer; it is refused below instead.
  int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return fail(errno == ENOENT ? missingError(source) : errorFromErrno(errno));
  struct stat from;
  if (::fstat(in, &from) != 0 || !S_ISREG(from.st_mode)) {
    ::close(in);
    return fail(ERROR_ACCESS_DENIED);
  }
  // What a copy that crashed before its rename left beside the target goes first, also when
  // this copy finds nothing to write.
  posixio::removeStaleTemporaries(target, posixio::kCopyMarker);
  struct stat to;
  if (::stat(target.c_str(), &to) == 0) {
    // The same file under another spelling: copying would destroy it.
    if ((to.st_dev == from.st_dev && to.st_ino == from.st_ino) || S_ISDIR(to.st_mode)) {
      ::close(in);
      return fail(ERROR_ACCESS_DENIED);
    }
    if (failIfExists) {
      ::close(in);
      return fail(ERROR_FILE_EXISTS);
    }
    // The result would be the same file: nothing is written (flash is spared the write).
    if (sameContent(in, from, target)) {
      ::close(in);
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
  }
  // The copy is written beside the target, synced, and renamed into place, so that a reader,
  // or the device after a power cut, sees the old file or the whole new one.
  std::string temporary = posixio::temporaryBeside(target, posixio::kCopyMarker);
  posixio::NewFile out;
  if (!out.create(temporary, from.st_mode & 0777)) {
    int error = errno;
    ::close(in);
    return fail(error == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(error));
  }
  bool ok = copyContent(in, out) && out.sync();
  int error = errno;
  ::close(in);
  ok = out.close() && ok;
  if (ok) {
    // link() refuses an existing target, so a file that appeared meanwhile is kept.
    if (failIfExists) {
      ok = posixio::linkFile(temporary, target);
      error = errno;
      posixio::removeFile(temporary);
      if (ok) posixio::syncFolder(posixio::folderOf(target));
      if (!ok) return fail(error == EEXIST ? ERROR_FILE_EXISTS : errorFromErrno(error));
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
    ok = posixio::renameFile(temporary, target);
    error = errno;
    if (ok) posixio::syncFolder(posixio::folderOf(target));
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return fail(errorFromErrno(error));
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR file) {
  std::string host;
  if (!resolve(file, host)) return FALSE;
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return fail(missingError(host));
  if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (!posixio::removeFile(host)) return fail(errorFromErrno(errno));
  // The removal lives in the folder; synced, a file deleted stays deleted after a power cut,
  // as on the device.
  if (!posixio::syncFolder(posixio::folderOf(host))) return fail(errorFromErrno(errno));
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  std::string host;
  if (!resolve(path, host)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    SetLastError(missingError(host));
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(LPCWSTR path, void*) {
  std::string host;
  if (!resolve(path, host)) return FALSE;
  if (::mkdir(host.c_str(), 0755) != 0) {
    return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno));
  }
  return TRUE;
}

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, void* information) {
  if (level != GetFileExInfoStandard || !information) return fail(ERROR_INVALID_PARAMETER);
  std::string host;
  if (!resolve(path, host)) return FALSE;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return fail(missingError(host));
  auto fileTime = [](const struct timespec& t) {
    const std::uint64_t ticks = fileTicks(t);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  };
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
  const std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  data->ftCreationTime = fileTime(st.st_ctim);
  data->ftLastAccessTime = fileTime(st.st_atim);
  data->ftLastWriteTime = fileTime(st.st_mtim);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace device {

Result readFileIdentity(const WCHAR* devicePath, FileIdentity& identity) {
  identity = FileIdentity();
  std::string host;
  if (!devicePath || !hostPath(devicePath, host)) {
    return Result::failure("the path names nothing on the device");
  }
  int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Result::failure(host + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return Result::failure(host + ": " + std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Result::failure(host + ": not a file");
  }
  // One open file gives all of it: the times and the bytes belong to one file.
  std::uint64_t hash = kContentHashStart;
  std::uint64_t size = 0;
  unsigned char buffer[65536];
  for (;;) {
    long n = posixio::readSome(fd, reinterpret_cast<char*>(buffer), sizeof buffer);
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return Result::failure(host + ": " + std::strerror(error));
    }
    if (n == 0) break;
    hash = hashContent(hash, buffer, static_cast<std::size_t>(n));
    size += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  identity.size = size;
  identity.fileId = static_cast<std::uint64_t>(st.st_ino);
  identity.modified = fileTicks(st.st_mtim);
  identity.changed = fileTicks(st.st_ctim);
  identity.contentHash = hash;
  return Result();
}

}  // namespace device
