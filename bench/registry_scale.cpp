// The registry's cost against the size of one key, for bench/run to count under callgrind:
//
//   registry_scale prepare ROOT values|subkeys COUNT   writes ROOT/state/registry.reg whose key
//                                                      SOFTWARE\Bench holds COUNT values or
//                                                      COUNT subkeys (not measured)
//   registry_scale run ROOT                            reads that file, looks up the key's last
//                                                      value, enumerates its values and subkeys,
//                                                      and writes one value (the file is then
//                                                      written whole again)
//
// A run's cost should grow with the file's size, never with its square.
#include "platform/device.h"
#include "platform/registry.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr char kKey[] = "SOFTWARE\\Bench";

int prepare(const std::string& root, const std::string& kind, long count) {
  std::ofstream out(root + "/state/registry.reg", std::ios::binary | std::ios::trunc);
  out << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\" << kKey << "]\n";
  if (kind == "values") {
    for (long i = 0; i < count; ++i) {
      out << "\"Value" << i << "\"=\"\\\\Program Files\\\\Application " << i << "\"\n";
    }
    out << "\n";
  } else {
    out << "\n";
    for (long i = 0; i < count; ++i) {
      out << "[HKEY_LOCAL_MACHINE\\" << kKey << "\\Key" << i << "]\n\"v\"=dword:00000001\n\n";
    }
  }
  return out.good() ? 0 : 1;
}

int run(const std::string& root) {
  device::setRootDir(root);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Bench"), 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS) {
    std::fprintf(stderr, "registry_scale: the registry cannot be read: %s\n",
                 device::registryStatus().problem().c_str());
    return 1;
  }
  // The last value of the key, and every value and subkey in stored order.
  DWORD values = 0, subkeys = 0;
  for (DWORD index = 0;; ++index) {
    WCHAR name[64];
    DWORD length = 64;
    if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    ++values;
  }
  for (DWORD index = 0;; ++index) {
    WCHAR name[64];
    DWORD length = 64;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    ++subkeys;
  }
  if (values > 0) {
    Text last = WSTR("value") + textFromUtf8(std::to_string(values - 1));
    DWORD size = 0;
    if (RegQueryValueExW(key, last.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
      std::fprintf(stderr, "registry_scale: the last value is missing\n");
      return 1;
    }
  }
  DWORD number = values + subkeys;
  LONG written = RegSetValueExW(key, WSTR("Written"), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  return written == ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "prepare") == 0) {
    return prepare(argv[2], argv[3], std::atol(argv[4]));
  }
  if (argc == 3 && std::strcmp(argv[1], "run") == 0) return run(argv[2]);
  std::fprintf(stderr,
               "usage: registry_scale prepare ROOT values|subkeys COUNT | registry_scale run ROOT\n");
  return 2;
}
