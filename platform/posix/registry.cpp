// The registry functions of the emulated device, on the store of its registry file
// (registry_store.cpp): handles, access rights, names, and the platform's size rules.
#include "platform/registry.h"

#include "platform/posix/registry_file.h"
#include "platform/posix/registry_store.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>

namespace {

// Fixed handle values for the two roots; newHandle gives out 0x1000, 0x1004, 0x1008 and so on,
// multiples of 4, and neither of these is one, so an issued handle never equals a root's.
constexpr std::uintptr_t kCurrentUserHandle = 0x80000001u;
constexpr std::uintptr_t kLocalMachineHandle = 0x80000002u;
// Limits in UTF-16 units: one key name between backslashes may hold 255, a value name 16383;
// storableName enforces both.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

// What a handle stands for: a root, a path below it (empty for the root itself) and the access
// rights asked for when it was opened.
struct OpenKey {
  int root = regfile::kLocalMachine;
  Text path;
  REGSAM access = KEY_ALL_ACCESS;

  // The tree's key of this path as last found, while the tree's stamp says it is still there:
  // the calls on one handle find their key once, not by its path every time. Used only inside
  // the store's calls, which run one at a time.
  mutable regfile::Key* found = nullptr;
  // The tree's stamp when `found` was looked up; a different stamp sends find to look again.
  mutable std::uint64_t foundIn = 0;

  // A cached key is reused while the stamp is unchanged; a null result is never reused, so a
  // handle whose key is gone looks it up again on each call.
  regfile::Key* find(regfile::Tree& tree) const {
    if (found == nullptr || foundIn != tree.stamp()) {
      found = tree.find(root, path);
      foundIn = tree.stamp();
    }
    return found;
  }
};

// The handle table shared by all threads; entries live in a std::map, whose nodes do not move, so
// a pointer to one stays valid until RegCloseKey erases it.
struct Registry {
  std::mutex mutex;  // guards the handles
  std::map<std::uintptr_t, OpenKey> handles;
  std::uintptr_t nextHandle = 0x1000;
};

Registry& registry() {
  static Registry* instance = new Registry;  // lives until the process ends
  return *instance;
}

// The key a handle stands for; null for a handle that is not open. What it points to lives
// until the handle is closed (the roots' for ever).
const OpenKey* resolve(Registry& reg, HKEY key) {
  // The roots' entries are static and never in the map, so closing a root handle cannot remove
  // them.
  static const OpenKey roots[] = {OpenKey{regfile::kLocalMachine, Text(), KEY_ALL_ACCESS},
                                  OpenKey{regfile::kCurrentUser, Text(), KEY_ALL_ACCESS}};
  // Called with reg.mutex held.
  auto value = reinterpret_cast<std::uintptr_t>(key);
  if (value == kLocalMachineHandle) return &roots[0];
  if (value == kCurrentUserHandle) return &roots[1];
  auto it = reg.handles.find(value);
  return it == reg.handles.end() ? nullptr : &it->second;
}

// The caller holds reg.mutex; each call takes the next value, stepping by 4.
HKEY newHandle(Registry& reg, const OpenKey& key) {
  std::uintptr_t value = reg.nextHandle;
  reg.nextHandle += 4;
  reg.handles[value] = key;
  return reinterpret_cast<HKEY>(value);
}

// The sub-path is normalized first; when it comes out empty the base is returned unchanged, and a
// root's empty base returns the sub-path alone. Example: "Software" and "App" give "Software\App".
Text join(const Text& base, const WCHAR* subKey) {
  Text sub = regfile::normalizeKeyPath(subKey ? Text(subKey) : Text());
  if (base.empty()) return sub;
  if (sub.empty()) return base;
  Text joined;
  joined.reserve(base.size() + 1 + sub.size());
  joined.append(base).append(1, u'\\').append(sub);
  return joined;
}

// UTF-16 surrogate ranges: a high unit must be followed by a low one to form a pair.
bool isHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Names must survive the text file unchanged: no line breaks, no unpaired surrogates.
bool storableName(const WCHAR* name, std::size_t length, std::size_t maxLength) {
  // Length counts UTF-16 units, so a surrogate pair counts 2 toward the limit. Example: D83D DE00
  // passes, a lone DE00 fails, and a D83D at the end fails.
  if (length > maxLength) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const WCHAR c = name[i];
    if (c == '\n' || c == '\r') return false;
    if (isHighSurrogate(c)) {
      if (i + 1 >= length || !isLowSurrogate(name[i + 1])) return false;
      ++i;
    } else if (isLowSurrogate(c)) {
      return false;
    }
  }
  return true;
}

// Checks each backslash-separated name. Example: "A\B" checks "A" and then "B"; start becomes 4
// and the loop ends. An empty path checks one empty name, which passes.
bool storableKeyPath(const Text& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == Text::npos) end = path.size();
    if (!storableName(path.data() + start, end - start, kMaxKeyNameLength)) return false;
    start = end + 1;
  }
  return true;
}

// The lock is held only for the lookup; the pointer is used after it is released and stays valid
// until that handle is closed.
const OpenKey* resolveHandle(HKEY key) {
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  return resolve(reg, key);
}

// Runs `read` on the current tree.
LONG withTree(HKEY key, const std::function<LONG(const OpenKey&, regfile::Tree&)>& read) {
  const OpenKey* open = resolveHandle(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  return regstore::read([&](regfile::Tree& tree) { return read(*open, tree); });
}

// Runs `change` on the current tree; the store keeps or commits what it changed.
LONG changeTree(HKEY key, const std::function<LONG(const OpenKey&, regfile::Tree&, bool&)>& change) {
  const OpenKey* open = resolveHandle(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  return regstore::change(
      [&](regfile::Tree& tree, bool& changed) { return change(*open, tree, changed); });
}

// Copies a value's data out under the platform's size rules.
LONG copyData(const regfile::Value& value, DWORD* type, BYTE* data, DWORD* size) {
  // The type is written even when the data does not fit. Example: a 10-byte value with *size 4
  // sets *size to 10 and returns ERROR_MORE_DATA with nothing copied; a null `data` only reports
  // the size.
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (type) *type = value.type;
  DWORD needed = static_cast<DWORD>(value.data.size());
  if (data) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, value.data.data(), needed);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *length units; *length becomes the name's length.
LONG copyName(const Text& text, LPWSTR name, DWORD* length) {
  // Room is needed for the terminator. Example: "Run" with *length 3 returns ERROR_MORE_DATA and
  // *length 3; with *length 4 it copies and sets *length to 3.
  if (!name || !length) return ERROR_INVALID_PARAMETER;
  if (*length < text.size() + 1) {
    *length = static_cast<DWORD>(text.size());
    return ERROR_MORE_DATA;
  }
  textCopy(name, *length, text.c_str());
  *length = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

}  // namespace

// Two passes: a read that opens an existing key, then a change that creates it only when the read
// did not find it. The new handle carries the requested access, whatever the parent handle's
// rights.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, void*,
                     HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey target;
  auto findOrCreate = [&](const OpenKey& open, regfile::Tree& tree, bool& changed) -> LONG {
    // The parent can be deleted between the two passes, or before them.
    if (!open.find(tree)) return ERROR_FILE_NOT_FOUND;  // a deleted parent
    target.root = open.root;
    target.path = join(open.path, subKey);
    target.access = access;
    if (!storableKeyPath(target.path) || !regfile::keyDepthAllowed(target.path)) {
      return ERROR_INVALID_PARAMETER;
    }
    // Another caller may have created the key after the read pass; `changed` then stays false and
    // the disposition says it was opened.
    tree.create(target.root, target.path, &changed);
    if (disposition) *disposition = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  };
  // Most calls find the key there already and need not take the lock.
  bool exists = false;
  LONG status = withTree(key, [&](const OpenKey& open, regfile::Tree& tree) -> LONG {
    // The handle keeps the path as the tree stores it, not the caller's spelling.
    const regfile::Key* found = tree.find(open.root, join(open.path, subKey));
    if (!found) return ERROR_SUCCESS;
    exists = true;
    target.root = found->root;
    target.path = found->path;
    target.access = access;
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
  // The read pass returns success unless the handle is invalid, so creation runs only for a valid
  // handle.
  if (status == ERROR_SUCCESS && !exists) status = changeTree(key, findOrCreate);
  if (status != ERROR_SUCCESS) return status;
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  *result = newHandle(reg, target);
  return ERROR_SUCCESS;
}

// No rights are checked on the parent handle; a missing key leaves *result null.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey target;
  LONG status = withTree(key, [&](const OpenKey& open, regfile::Tree& tree) -> LONG {
    const regfile::Key* found = tree.find(open.root, join(open.path, subKey));
    if (!found) return ERROR_FILE_NOT_FOUND;
    target.root = found->root;
    target.path = found->path;
    target.access = access;
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return status;
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  *result = newHandle(reg, target);
  return ERROR_SUCCESS;
}

// A null value name means the empty name.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return withTree(key, [&](const OpenKey& open, regfile::Tree& tree) -> LONG {
    if (!(open.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const regfile::Key* found = open.find(tree);
    if (!found) return ERROR_FILE_NOT_FOUND;
    const regfile::Value* value = found->findValue(valueName ? Text(valueName) : Text());
    if (!value) return ERROR_FILE_NOT_FOUND;
    return copyData(*value, type, data, size);
  });
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // Data may be null only with a size of 0. The name is checked before the store is entered.
  if (!data && size != 0) return ERROR_INVALID_PARAMETER;
  Text name = valueName ? Text(valueName) : Text();
  if (!storableName(name.data(), name.size(), kMaxValueNameLength)) return ERROR_INVALID_PARAMETER;
  return changeTree(key, [&](const OpenKey& open, regfile::Tree& tree, bool& changed) -> LONG {
    if (!(open.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    regfile::Key* found = open.find(tree);
    if (!found) return ERROR_FILE_NOT_FOUND;
    regfile::Value* value = found->findValue(name);
    if (value) {
      // Writing what a value holds already changes nothing, and costs no copy.
      if (value->type == type && value->data.size() == size &&
          (size == 0 || std::memcmp(value->data.data(), data, size) == 0)) {
        return ERROR_SUCCESS;
      }
      value->type = type;
      value->data.assign(data, data + size);
    } else {
      regfile::Value added;
      added.name = name;
      added.type = type;
      added.data.assign(data, data + size);
      found->setValue(std::move(added));
    }
    // Only a real change sets `changed`, so the store has something to keep.
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  Text name = valueName ? Text(valueName) : Text();
  return changeTree(key, [&](const OpenKey& open, regfile::Tree& tree, bool& changed) -> LONG {
    if (!(open.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    regfile::Key* found = open.find(tree);
    if (!found) return ERROR_FILE_NOT_FOUND;
    // A missing value leaves `changed` false.
    if (!found->removeValue(name)) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

// Only a key without subkeys is deleted; this checks no access rights on the handle.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return changeTree(key, [&](const OpenKey& open, regfile::Tree& tree, bool& changed) -> LONG {
    Text path = join(open.path, subKey);
    if (path.empty()) return ERROR_ACCESS_DENIED;  // a root is never deleted
    const regfile::Key* found = tree.find(open.root, path);
    if (!found) return ERROR_FILE_NOT_FOUND;
    if (tree.childCount(*found) > 0) return ERROR_ACCESS_DENIED;
    // `changed` follows whether the tree really removed the key.
    changed = tree.remove(open.root, path);
    return ERROR_SUCCESS;
  });
}

// The checks run in a fixed order: an index past the end gives ERROR_NO_MORE_ITEMS, a name buffer
// too small reports only the name's length, a data buffer too small reports only the data's size;
// only when both fit are both copied.
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, DWORD* type,
                   BYTE* data, DWORD* size) {
  return withTree(key, [&](const OpenKey& open, regfile::Tree& tree) -> LONG {
    if (!(open.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const regfile::Key* found = open.find(tree);
    if (!found) return ERROR_FILE_NOT_FOUND;
    if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
    if (index >= found->valueCount()) return ERROR_NO_MORE_ITEMS;
    const regfile::Value& value = found->valueAt(index);
    if (data && !size) return ERROR_INVALID_PARAMETER;
    if (*nameLength < value.name.size() + 1) return copyName(value.name, name, nameLength);
    if (data && *size < value.data.size()) return copyData(value, type, data, size);
    // Its result is ignored, because the room for the name was checked above.
    copyName(value.name, name, nameLength);
    return copyData(value, type, data, size);
  });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, LPWSTR keyClass,
                   DWORD* classLength, void* lastWriteTime) {
  return withTree(key, [&](const OpenKey& open, regfile::Tree& tree) -> LONG {
    if (!(open.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    const regfile::Key* found = open.find(tree);
    if (!found) return ERROR_FILE_NOT_FOUND;
    if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
    if (index >= tree.childCount(*found)) return ERROR_NO_MORE_ITEMS;
    // Only the last name of the child's path is returned.
    LONG status = copyName(regfile::lastName(tree.childAt(*found, index).path), name, nameLength);
    if (status != ERROR_SUCCESS) return status;
    // Keys here carry no class and no write time.
    if (keyClass && classLength && *classLength > 0) keyClass[0] = 0;
    if (classLength) *classLength = 0;
    // Eight zero bytes, the size of a FILETIME.
    if (lastWriteTime) std::memset(lastWriteTime, 0, 8);
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY key) {
  auto value = reinterpret_cast<std::uintptr_t>(key);
  // Closing a root succeeds and changes nothing; a second close of a handle returns
  // ERROR_INVALID_HANDLE.
  if (value == kLocalMachineHandle || value == kCurrentUserHandle) return ERROR_SUCCESS;
  Registry& reg = registry();
  std::lock_guard<std::mutex> guard(reg.mutex);
  return reg.handles.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Any valid handle flushes the whole store, not only its key.
LONG RegFlushKey(HKEY key) {
  if (resolveHandle(key) == nullptr) return ERROR_INVALID_HANDLE;
  return regstore::flush();
}
