// Reading and writing the emulator's single registry values through the platform registry.
#include "tools/qrvdevice/state/registry_values.h"

#include "platform/device.h"
#include "plugin/entry/component.h"

#include <utility>
#include <vector>

// The package root (APPS) is kept machine-wide and the filter switch per user; readDeviceState and
// writeLoadableState use both.
const RegistryPlace kPackageRootValue = {HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Trellmar\\Dizezurov"),
                                         WSTR("APPS")};
const RegistryPlace kFiltersOffValue = {HKEY_CURRENT_USER, WSTR("Software\\Corvane"),
                                        WSTR("ConfigFiltersOff")};

namespace {

// Builds "what key\name (error N)" and appends the platform registry's own problem text when it
// has one.
std::string describe(const char* what, const RegistryPlace& place, LONG result) {
  std::string text = std::string(what) + " " + textToUtf8(place.key) + "\\" +
                     textToUtf8(place.name) + " (error " + std::to_string(result) + ")";
  std::string detail = device::registryStatus().problem();
  if (!detail.empty()) text += ": " + detail;
  return text;
}

// Closes the key when the scope ends.
class KeyHolder {
 public:
  // Null means nothing was opened, so the destructor closes only a key that an open or create call
  // filled in.
  HKEY key = nullptr;
  ~KeyHolder() {
    if (key) RegCloseKey(key);
  }
};

}  // namespace

// A missing key or missing value is not a failure: `out` stays absent and success is returned.
device::Result readRegistryValue(const RegistryPlace& place, RegistryValue& out) {
  out = RegistryValue::absent();
  KeyHolder holder;
  LONG result = RegOpenKeyExW(place.root, place.key, 0, KEY_READ, &holder.key);
  if (result == ERROR_FILE_NOT_FOUND) return device::Result();
  if (result != ERROR_SUCCESS) return device::Result::failure(describe("cannot open", place, result));
  DWORD type = REG_NONE;
  DWORD size = 0;
  // The first query passes no buffer and only learns the size; ERROR_MORE_DATA is accepted there
  // as a size answer.
  result = RegQueryValueExW(holder.key, place.name, nullptr, &type, nullptr, &size);
  if (result == ERROR_FILE_NOT_FOUND) return device::Result();
  if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) {
    return device::Result::failure(describe("cannot read", place, result));
  }
  // One WCHAR of zeros past the reported size guarantees a terminator even when the stored text
  // has none.
  std::vector<BYTE> data(size + sizeof(WCHAR), 0);
  result = RegQueryValueExW(holder.key, place.name, nullptr, &type, data.data(), &size);
  if (result != ERROR_SUCCESS) return device::Result::failure(describe("cannot read", place, result));
  // Only a REG_DWORD of exactly four bytes is a number; its bytes are joined little-endian, so 05
  // 00 00 00 gives 5.
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number = 0;
    for (std::size_t i = 0; i < sizeof(DWORD); ++i) number |= DWORD(data[i]) << (8 * i);
    out = RegistryValue::ofNumber(number);
    return device::Result();
  }
  // Any other value is taken as text, up to its first terminator.
  Text text;
  // Bytes are joined in little-endian pairs up to the reported size; the zero padding supplies the
  // high byte when a pair runs past that size.
  for (std::size_t i = 0; i < size && i + 1 < data.size(); i += 2) {
    WCHAR unit = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  out = RegistryValue::ofText(textToUtf8(text.c_str(), text.size()));
  return device::Result();
}

device::Result writeRegistryValue(const RegistryPlace& place, const RegistryValue& value) {
  KeyHolder holder;
  LONG result;
  // Writing an absent value deletes it; a missing key or a missing value both count as already
  // done.
  if (value.kind == RegistryValue::Kind::Absent) {
    result = RegOpenKeyExW(place.root, place.key, 0, KEY_ALL_ACCESS, &holder.key);
    if (result == ERROR_FILE_NOT_FOUND) return device::Result();
    if (result == ERROR_SUCCESS) result = RegDeleteValueW(holder.key, place.name);
    if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
  } else {
    DWORD disposition = 0;
    // Creates the key when it is missing; non-volatile, so it lasts past a restart.
    result = RegCreateKeyExW(place.root, place.key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &holder.key, &disposition);
    if (result == ERROR_SUCCESS && value.kind == RegistryValue::Kind::Number) {
      BYTE data[sizeof(DWORD)];
      // The number is stored as a REG_DWORD, low byte first.
      for (std::size_t i = 0; i < sizeof(DWORD); ++i) data[i] = BYTE(value.number >> (8 * i));
      result = RegSetValueExW(holder.key, place.name, 0, REG_DWORD, data, sizeof data);
    } else if (result == ERROR_SUCCESS) {
      Text text = textFromUtf8(value.text);
      // The size includes the terminating zero, as REG_SZ expects.
      result = RegSetValueExW(holder.key, place.name, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()),
                              DWORD((text.size() + 1) * sizeof(WCHAR)));
    }
  }
  // After a successful write the key is flushed, so the change reaches storage before success is
  // returned.
  if (result == ERROR_SUCCESS && holder.key) result = RegFlushKey(holder.key);
  if (result != ERROR_SUCCESS) return device::Result::failure(describe("cannot write", place, result));
  return device::Result();
}

// Writes a machine-wide text value, given as wide text, through the same path as every other
// write.
device::Result writeMachineText(const WCHAR* key, const WCHAR* name, const WCHAR* text) {
  RegistryPlace place = {HKEY_LOCAL_MACHINE, key, name};
  return writeRegistryValue(place, RegistryValue::ofText(textToUtf8(text)));
}

// Writes the four registration values under the component's key in order and stops at the first
// that fails; values already written stay in place.
device::Result registerPlugin() {
  const Text key = qrvconfig::registrationKey();
  const std::pair<const WCHAR*, const WCHAR*> values[] = {
      {WSTR("Name"), qrvconfig::kComponentName},
      {WSTR("Library"), qrvconfig::kLibrary},
      {WSTR("Apply"), qrvconfig::kApplyEntry},
      {WSTR("Save"), qrvconfig::kSaveEntry}};
  for (const auto& [name, text] : values) {
    if (device::Result written = writeMachineText(key.c_str(), name, text); !written) return written;
  }
  return device::Result();
}
