// The identity of a file on Windows, from one handle: its size, file index and times
// (GetFileInformationByHandle), its change time (the basic information of
// GetFileInformationByHandleEx, where NTFS keeps when the file's data or attributes last
// changed: the status-change time of the file) and a hash of its bytes. A file system that
// keeps no change time answers 0; the creation time, which a copy also renews, stands for it
// there.
#include "platform/file_identity.h"

#include "platform/device.h"

#include <windows.h>

namespace device {
namespace {

std::uint64_t ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

Result failed(const std::string& host) {
  return Result::failure(host + ": error " + std::to_string(GetLastError()));
}

}  // namespace

Result readFileIdentity(const WCHAR* devicePath, FileIdentity& identity) {
  identity = FileIdentity();
  std::string host;
  if (!devicePath || !hostPath(devicePath, host)) {
    return Result::failure("the path names nothing on the device");
  }
  HANDLE file = CreateFileW(textFromUtf8(host).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(host);
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!GetFileInformationByHandle(file, &information)) {
    Result result = failed(host);
    CloseHandle(file);
    return result;
  }
  FILE_BASIC_INFO basic = {};
  const bool hasChangeTime =
      GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
      basic.ChangeTime.QuadPart != 0;

  std::uint64_t hash = kContentHashStart;
  std::uint64_t size = 0;
  unsigned char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      Result result = failed(host);
      CloseHandle(file);
      return result;
    }
    if (got == 0) break;
    hash = hashContent(hash, buffer, got);
    size += got;
  }
  CloseHandle(file);
  identity.size = size;
  identity.fileId = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                    information.nFileIndexLow;
  identity.modified = ticks(information.ftLastWriteTime);
  identity.changed = hasChangeTime ? static_cast<std::uint64_t>(basic.ChangeTime.QuadPart)
                                   : ticks(information.ftCreationTime);
  identity.contentHash = hash;
  return Result();
}

}  // namespace device
