// Small POSIX file-I/O helpers shared by the emulated device's files, registry and state: whole
// reads and writes that retry on interruption, exclusive locks, and the steps of a durable
// write. The steps that change what a power cut leaves (creating, writing and syncing a file,
// renaming, linking and removing one, syncing a folder) can be recorded in a trace (the file
// that QRV_FILE_TRACE names), so that a test can replay a run with what was not yet synced
// dropped: the crash states of the run.
#pragma once

#include <cstddef>
#include <string>

namespace posixio {

// Reads what is there, up to `size` bytes, retrying when interrupted: the count (0 at the
// end), or -1 on a read error (errno says which).
long readSome(int fd, char* buffer, std::size_t size);
// Reads from `fd` to its end into `out`; false on a read error (errno says which).
bool readAll(int fd, std::string& out);
// Writes all of `data`; false on a write error (errno says which).
bool writeAll(int fd, const char* data, std::size_t size);
inline bool writeAll(int fd, const std::string& data) { return writeAll(fd, data.data(), data.size()); }

// Takes an exclusive advisory lock on `fd`, waiting for it; false on failure.
bool lockExclusive(int fd);
// Takes it when no other process holds it; false when one does (or on failure).
bool tryLockExclusive(int fd);

// A file written from its start, whose steps the trace records by the file's path.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Opens `path` for writing, created when missing and emptied when present; false (errno
  // says why) when it cannot be.
  bool create(const std::string& path, unsigned mode = 0644);
  bool write(const char* data, std::size_t size);
  bool write(const std::string& data) { return write(data.data(), data.size()); }
  // Makes what was written durable (fsync).
  bool sync();
  // Closes the file; false when the close reported an error.
  bool close();
  int fd() const { return fd_; }
  // Hands the open descriptor to the caller, who closes it.
  int release();

 private:
  int fd_ = -1;
  std::string path_;
};

// The steps on names, recorded in the trace; each false with errno set on failure.
bool renameFile(const std::string& from, const std::string& to);
bool linkFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
// Makes the folder's entries (a rename, a new or removed file in it) durable.
bool syncFolder(const std::string& folder);
// The folder part of a host path ("." when it has none).
std::string folderOf(const std::string& path);

// The markers that name a durable write's temporary file beside its target (the target's name,
// the marker, and for the first two the writer's process id).
constexpr char kReplaceMarker[] = ".new-";  // replaceFile
constexpr char kCopyMarker[] = ".copy-";    // CopyFileW
constexpr char kSaveMarker[] = ".saving";   // a document's save; its writer holds the device lock
// The registry's new file: its one writer holds the registry lock.
constexpr char kRegistryMarker[] = ".new";

// The temporary file of this process beside `target`: its name, `marker` and the process id.
std::string temporaryBeside(const std::string& target, const char* marker);
// Removes the temporary files beside `target` (as temporaryBeside names them) whose process
// has ended: what a writer that crashed before its rename left behind.
void removeStaleTemporaries(const std::string& target, const char* marker);
// Whether the file `name` is a temporary that no writer will finish: one of a replace or a
// copy whose process has ended, or a document's save (the caller holds the device lock, so
// that no save is under way).
bool isLeftoverTemporary(const std::string& name);

// Replaces `path` by a file holding `content`: a temporary beside it is written and synced,
// renamed over it, and the folder is synced. False with `error` (an errno) when a step
// failed; the temporary is then removed and the old file left as it was.
bool replaceFile(const std::string& path, const std::string& content, int& error);

}  // namespace posixio
