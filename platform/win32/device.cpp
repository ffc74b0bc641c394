// The device on Windows: the machine itself. Its root is the system drive's root, its state
// files live in \QRVState, and the device-wide lock is a byte-range lock on \QRVState\lock
// (device_common.cpp keeps its bookkeeping).
#include "platform/device.h"

#include "platform/device_common.h"

#include <windows.h>


namespace device {
namespace {

constexpr wchar_t kRootVariable[] = L"QRV_DEVICE_ROOT";
constexpr wchar_t kRunTagVariable[] = L"QRV_RUN_TAG";
constexpr char kStateFolder[] = "QRVState";
// The marker of a replace's new file beside its target, with the writer's process id after it.
constexpr char kReplaceMarker[] = ".new-";

std::wstring wide(const std::string& utf8) { return textFromUtf8(utf8); }

// The system's message for an error code, on one line.
std::string systemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length ? textToUtf8(buffer, length) : std::string();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return "error " + std::to_string(code) + (text.empty() ? "" : " (" + text + ")");
}

std::string environmentText(const wchar_t* name) {
  DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::string();
  std::wstring value(needed, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
  if (length == 0 || length >= needed) return std::string();
  value.resize(length);
  return textToUtf8(value.c_str(), value.size());
}

std::string withSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

// Whether the process that a temporary's name carries has ended.
bool processEnded(const std::string& digits) {
  if (digits.empty() || digits.size() > 10 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const DWORD id = static_cast<DWORD>(std::stoul(digits));
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Opens a state file for one operation; the others may read, write and delete it meanwhile.
HANDLE openShared(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(wide(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

namespace detail {

Result ensureStateDir() {
  std::string state = withSeparator(rootDir()) + kStateFolder;
  DWORD attributes = GetFileAttributesW(wide(state).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Result();
  }
  if (!CreateDirectoryW(wide(state).c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return Result::failure("cannot create the state folder " + state + ": " +
                           systemMessage(GetLastError()));
  }
  return Result();
}

Result appendToStateFile(const std::string& path, const std::string& data) {
  // Appending access alone: every write lands at the end, whoever else is writing.
  HANDLE file = openShared(path, FILE_APPEND_DATA, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) {
    return Result::failure("cannot open " + path + ": " + systemMessage(GetLastError()));
  }
  DWORD written = 0;
  Result appended;
  if (!WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) ||
      written != data.size()) {
    appended = Result::failure("cannot write " + path + ": " + systemMessage(GetLastError()));
  }
  CloseHandle(file);
  return appended;
}

bool readStateFile(const std::string& path, std::string& content) {
  HANDLE file = openShared(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[8192];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    content.append(buffer, got);
  }
  CloseHandle(file);
  return true;
}

Result lockDeviceFile(const std::string& path, LockHandle& handle, bool* waited) {
  HANDLE file = openShared(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) {
    return Result::failure("cannot open the device lock " + path + ": " +
                           systemMessage(GetLastError()));
  }
  OVERLAPPED at = {};
  bool busy = false;
  if (waited) {
    busy = !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    *waited = busy;
  }
  if ((!waited || busy) && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    Result failed = Result::failure("cannot lock " + path + ": " + systemMessage(GetLastError()));
    CloseHandle(file);
    return failed;
  }
  handle = reinterpret_cast<LockHandle>(file);
  return Result();
}

void unlockDeviceFile(LockHandle handle) {
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  OVERLAPPED at = {};
  UnlockFileEx(file, 0, 1, 0, &at);
  CloseHandle(file);
}

unsigned long currentProcess() { return GetCurrentProcessId(); }

// The system's registry makes each write durable itself: a device call has no transaction.
void beginRegistryTransaction() {}
void endRegistryTransaction() {}

// The system's registry has no transactions: a commit flushes both roots, and a failure is
// the system's error.
Result commitRegistryTransaction() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    LONG status = RegFlushKey(root);
    if (status != ERROR_SUCCESS) {
      return Result::failure("the registry cannot be flushed: " +
                             systemMessage(static_cast<DWORD>(status)));
    }
  }
  return Result();
}

}  // namespace detail

std::string rootDir() {
  std::string chosen = environmentText(kRootVariable);
  if (!chosen.empty()) return chosen;
  std::string drive = environmentText(L"SystemDrive");
  return (drive.empty() ? std::string("C:") : drive) + "\\";
}

void setRootDir(const std::string& dir) {
  SetEnvironmentVariableW(kRootVariable, dir.empty() ? nullptr : wide(dir).c_str());
}

bool hostPath(const WCHAR* devicePath, std::string& host) {
  // The system matches names without regard to case itself; only "." and ".." are settled
  // here, so that no device path climbs above the root.
  std::vector<std::string> names;
  if (!detail::devicePathNames(devicePath, names)) return false;
  std::string result = rootDir();
  while (result.size() > 1 && (result.back() == '\\' || result.back() == '/')) result.pop_back();
  if (names.empty()) {
    host = withSeparator(result);
    return true;
  }
  for (const auto& name : names) result += "\\" + name;
  host = result;
  return true;
}

std::string statePath(const char* name) {
  return withSeparator(rootDir()) + kStateFolder + "\\" + (name ? name : "");
}

Result replaceHostFile(const std::string& hostPath, const std::string& content) {
  const std::string temporary = hostPath + kReplaceMarker + std::to_string(GetCurrentProcessId());
  HANDLE file = CreateFileW(wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Result::failure(temporary + ": " + systemMessage(GetLastError()));
  }
  DWORD written = 0;
  bool ok = content.empty() || (WriteFile(file, content.data(), static_cast<DWORD>(content.size()),
                                          &written, nullptr) &&
                                written == content.size());
  if (ok) ok = FlushFileBuffers(file) != 0;
  DWORD error = GetLastError();
  CloseHandle(file);
  // The replace is written through: it is on the disk when the call returns.
  if (ok) {
    ok = MoveFileExW(wide(temporary).c_str(), wide(hostPath).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileW(wide(temporary).c_str());
    return Result::failure(hostPath + ": " + systemMessage(error));
  }
  return Result();
}

Result removeLeftoverTemporaries() {
  // The files, the registry and the documents are the system's here, whose writes leave no
  // temporaries of ours: only the state folder's replaces can.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide(statePath("*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Result();
  std::vector<std::string> leftovers;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = textToUtf8(found.cFileName);
    const std::size_t at = name.rfind(kReplaceMarker);
    if (at != std::string::npos && at > 0 &&
        processEnded(name.substr(at + sizeof kReplaceMarker - 1))) {
      leftovers.push_back(statePath(name.c_str()));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::string& path : leftovers) {
    if (!DeleteFileW(wide(path).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      return Result::failure("cannot remove " + path + ": " + systemMessage(GetLastError()));
    }
  }
  return Result();
}

std::string runTag() { return environmentText(kRunTagVariable); }

void setRunTag(const std::string& tag) {
  SetEnvironmentVariableW(kRunTagVariable, tag.empty() ? nullptr : wide(tag).c_str());
}

Result clearStateFile(const char* name) {
  std::string path = statePath(name);
  if (DeleteFileW(wide(path).c_str())) return Result();
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Result();
  return Result::failure("cannot clear " + path + ": " + systemMessage(error));
}

// The system explains a failed registry call through its code alone.
Result registryStatus() { return Result(); }

// The system's registry keeps no count of what changed it: every call counts as one that did.
std::uint64_t registryReplacements() {
  static std::uint64_t calls = 0;
  return ++calls;
}

}  // namespace device
