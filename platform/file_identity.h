// What tells one delivery of a file from another: its size, its file id, its times and a hash
// of its bytes, read together from one open file.
#pragma once

#include "platform/result.h"
#include "platform/text.h"

#include <cstdint>

namespace device {

struct FileIdentity {
  std::uint64_t size = 0;
  // The file system's number of the file (POSIX: the inode; Windows: the file index). A
  // number is reused once its file is gone, so it tells files apart only with the times.
  std::uint64_t fileId = 0;
  // Times in 100 ns intervals since 1601. `modified` is the modification time, which a copy
  // or an agent may carry over; `changed` is the time of the last change of the file's status
  // (POSIX: ctime; Windows: the change time of the file's basic information, or its creation
  // time where the file system keeps no change time), which the system alone sets: a file
  // written again, or put in place again, always gets a new one.
  std::uint64_t modified = 0;
  std::uint64_t changed = 0;
  // FNV-1a (64 bits) of the file's bytes.
  std::uint64_t contentHash = 0;

  bool operator==(const FileIdentity& other) const {
    return size == other.size && fileId == other.fileId && modified == other.modified &&
           changed == other.changed && contentHash == other.contentHash;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the file at a device path; a failure (which file, the system's reason) when
// it cannot be opened and read.
Result readFileIdentity(const WCHAR* devicePath, FileIdentity& identity);

// Folds `size` bytes into an FNV-1a hash (start with kContentHashStart).
constexpr std::uint64_t kContentHashStart = 14695981039346656037ull;
std::uint64_t hashContent(std::uint64_t hash, const unsigned char* bytes, std::size_t size);

}  // namespace device
