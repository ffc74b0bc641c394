// The manager's record of the files it applied, in the registry.
#include "manager/applied_files.h"

#include "platform/device.h"
#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The key is read under HKEY_LOCAL_MACHINE and created there on the first write; its values are
// named "1" upward.
const WCHAR kAppliedFilesKey[] = WSTR("SOFTWARE\\Corvane\\CVConfigManager\\AppliedFiles");

// What the registry's status or code says about a call that failed.
device::Result registryFailure(const char* what, LONG status) {
  // The text that device::registryStatus() gives is preferred; only when it is empty does the raw
  // status go into the message, so status 5 gives "the registry cannot be read: error 5".
  std::string problem = device::registryStatus().problem();
  if (problem.empty()) problem = "error " + std::to_string(status);
  return device::Result::failure(std::string(what) + ": " + problem);
}

// The device path as the device resolves it: its names, folded to one letter case.
Text resolvedPath(const WCHAR* path) {
  // Each name becomes a backslash and its units folded one by one, so two spellings of a path that
  // differ only in letter case give the same text; a path with no names gives an empty text.
  Text resolved;
  for (const Text& name : device::splitDevicePath(path).names) {
    resolved += WSTR("\\");
    for (WCHAR unit : name) resolved += textFoldCase(unit);
  }
  return resolved;
}

std::string recordText(const AppliedFile& file) {
  // 160 bytes hold the fields at their widest: five labels, 20 digits for each decimal number, 16
  // hex digits and the blanks come to 132 bytes with the terminator.
  char fields[160];
  const device::FileIdentity& id = file.identity;
  std::snprintf(fields, sizeof fields, "size=%llu id=%llu modified=%llu changed=%llu hash=%016llx ",
                static_cast<unsigned long long>(id.size), static_cast<unsigned long long>(id.fileId),
                static_cast<unsigned long long>(id.modified),
                static_cast<unsigned long long>(id.changed),
                static_cast<unsigned long long>(id.contentHash));
  // The path goes last and is not quoted, so it may hold blanks; parseRecord takes everything
  // after "path=".
  return fields + std::string("path=") + textToUtf8(file.path.c_str(), file.path.size());
}

// Reads "name=<number>" at `at` (the number in `base`), moving past it and one blank.
bool readField(const std::string& text, std::size_t& at, const char* name, int base,
               std::uint64_t& value) {
  // The field must begin exactly at `at` and end at a blank; a field with no digits, or one like
  // "size=12x ", makes the whole record unreadable.
  const std::string prefix = std::string(name) + "=";
  if (text.compare(at, prefix.size(), prefix) != 0) return false;
  at += prefix.size();
  const std::size_t end = text.find(' ', at);
  if (end == std::string::npos || end == at) return false;
  char* stop = nullptr;
  const std::string digits = text.substr(at, end - at);
  value = std::strtoull(digits.c_str(), &stop, base);
  if (stop != digits.c_str() + digits.size()) return false;
  // Stepping past the blank puts `at` on the next field's name.
  at = end + 1;
  return true;
}

bool parseRecord(const std::string& text, AppliedFile& file) {
  std::size_t at = 0;
  device::FileIdentity& id = file.identity;
  // The fields must come in the order that recordText writes them; after "hash" the rest must
  // begin with "path=".
  if (!readField(text, at, "size", 10, id.size) || !readField(text, at, "id", 10, id.fileId) ||
      !readField(text, at, "modified", 10, id.modified) ||
      !readField(text, at, "changed", 10, id.changed) ||
      !readField(text, at, "hash", 16, id.contentHash) ||
      text.compare(at, 5, "path=") != 0) {
    return false;
  }
  file.path = textFromUtf8(text.substr(at + 5));
  return true;
}

// One open key, closed when it goes out of scope.
struct KeyHolder {
  HKEY key = nullptr;
  ~KeyHolder() {
    if (key) RegCloseKey(key);
  }
};

}  // namespace

device::Result readAppliedFiles(std::vector<AppliedFile>& files) {
  files.clear();
  KeyHolder holder;
  LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppliedFilesKey, 0, KEY_READ, &holder.key);
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
    // No record yet; the registry was read all the same.
    return device::Result();
  }
  if (status != ERROR_SUCCESS) return registryFailure("the registry cannot be read", status);
  for (std::size_t slot = 1; slot <= kAppliedFilesKept; ++slot) {
    const Text name = textFromUtf8(std::to_string(slot));
    DWORD type = REG_NONE, size = 0;
    // This first query passes no buffer and only learns the value's type and its size in bytes.
    status = RegQueryValueExW(holder.key, name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) continue;
    if (status != ERROR_SUCCESS) return registryFailure("the registry cannot be read", status);
    // A value that is not a string, or whose byte count is odd, is passed over like a record that
    // does not parse.
    if (type != REG_SZ || size % sizeof(WCHAR) != 0) continue;
    // One more zero unit than the data needs keeps the text terminated even when the stored value
    // has no terminator.
    Text data(size / sizeof(WCHAR) + 1, WCHAR(0));
    status = RegQueryValueExW(holder.key, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(&data[0]), &size);
    if (status != ERROR_SUCCESS) return registryFailure("the registry cannot be read", status);
    AppliedFile file;
    if (parseRecord(textToUtf8(data.c_str()), file)) files.push_back(file);
  }
  return device::Result();
}

bool holdsFile(const std::vector<AppliedFile>& files, const WCHAR* path,
               const device::FileIdentity& identity) {
  const Text resolved = resolvedPath(path);
  for (const AppliedFile& file : files) {
    if (file.identity == identity && resolvedPath(file.path.c_str()) == resolved) return true;
  }
  return false;
}

device::Result recordAppliedFile(const std::vector<AppliedFile>& files, const AppliedFile& file) {
  KeyHolder holder;
  LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppliedFilesKey, 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &holder.key,
                                nullptr);
  if (status != ERROR_SUCCESS) return registryFailure("the registry cannot be written", status);
  // The new record goes first, then the older ones in their order, until there are eight: with
  // eight older records, the oldest of them is left out.
  std::vector<const AppliedFile*> kept = {&file};
  for (const AppliedFile& older : files) {
    if (kept.size() < kAppliedFilesKept) kept.push_back(&older);
  }
  for (std::size_t slot = 0; slot < kept.size(); ++slot) {
    const Text name = textFromUtf8(std::to_string(slot + 1));
    const Text text = textFromUtf8(recordText(*kept[slot]));
    // The size is given in bytes and counts the terminator.
    status = RegSetValueExW(holder.key, name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    if (status != ERROR_SUCCESS) return registryFailure("the registry cannot be written", status);
  }
  return device::Result();
}
