// Display names of hotkeys and the ordering of the hotkey table by them.
#include "plugin/settings/hotkey_names.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kNameCapacity = 32;

// The device's own codes for its F1 to F10 keys.
const KeyTableRow KeyNames[kBuiltInHotkeyCount] = {
    {WSTR("F1"), 179, 0}, {WSTR("F2"), 180, 0}, {WSTR("F3"), 181, 0}, {WSTR("F4"), 182, 0},
    {WSTR("F5"), 183, 0}, {WSTR("F6"), 184, 0}, {WSTR("F7"), 185, 0}, {WSTR("F8"), 186, 0},
    {WSTR("F9"), 187, 0}, {WSTR("F10"), 188, 0}};

WCHAR nameBuffer[kNameCapacity];

// a before b: by name, then by key code and modifiers, so that the order of the table is the
// same whatever order the records came in.
// What the order looks at in a record: its name, then its key code and modifiers, and where
// the record stood.
struct SortKey {
  WCHAR name[kNameCapacity];
  std::uint32_t keyCode;
  std::uint32_t modifiers;
  int from;
};

bool sortsBefore(const SortKey& a, const SortKey& b) {
  int byName = textCompare(a.name, b.name);
  if (byName != 0) return byName < 0;
  if (a.keyCode != b.keyCode) return a.keyCode < b.keyCode;
  return a.modifiers < b.modifiers;
}

SortKey sortKeyOf(const HotkeyEntry& record, int from) {
  SortKey key;
  textCopy(key.name, kNameCapacity, HotkeyKeyName(record.keyCode, record.modifiers));
  key.keyCode = record.keyCode;
  key.modifiers = record.modifiers;
  key.from = from;
  return key;
}

// Places the pivot (moved to `first`) between the keys that sort before it and those that sort
// after it and returns its position. Both scans stop at keys equal to the pivot and exchange
// them, so every pass moves both ends and the sort ends for any contents.
int partition(SortKey* keys, int first, int last) {
  int i = first;
  int j = last + 1;
  for (;;) {
    while (sortsBefore(keys[++i], keys[first])) {
      if (i == last) break;
    }
    while (sortsBefore(keys[first], keys[--j])) {
      if (j == first) break;
    }
    if (i >= j) break;
    std::swap(keys[i], keys[j]);
  }
  std::swap(keys[first], keys[j]);
  return j;
}

// The smaller side is sorted by recursion and the larger one by the loop, so the depth of
// recursion stays logarithmic.
void sortKeys(SortKey* keys, int first, int last) {
  while (first < last) {
    int middle = first + (last - first) / 2;
    std::swap(keys[first], keys[middle]);
    int p = partition(keys, first, last);
    if (p - first < last - p) {
      sortKeys(keys, first, p - 1);
      first = p + 1;
    } else {
      sortKeys(keys, p + 1, last);
      last = p - 1;
    }
  }
}

}  // namespace

const WCHAR* HotkeyKeyName(std::uint32_t keyCode, std::uint32_t modifiers) {
  nameBuffer[0] = 0;
  if (modifiers & 2) textAppend(nameBuffer, kNameCapacity, WSTR("Ctrl + "));
  if (modifiers & 1) textAppend(nameBuffer, kNameCapacity, WSTR("Alt + "));

  WCHAR key[kNameCapacity] = {0};
  if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9')) {
    key[0] = static_cast<WCHAR>(keyCode);
  } else if (keyCode >= 122 && keyCode <= 135) {
    textFormat(key, kNameCapacity, WSTR("F%u"), keyCode - 122 + 11);
  } else {
    textCopy(key, kNameCapacity, WSTR("Unrecognized Key"));
    for (const KeyTableRow& row : KeyNames) {
      if (row.code == keyCode) {
        textCopy(key, kNameCapacity, row.name);
        break;
      }
    }
  }
  textAppend(nameBuffer, kNameCapacity, key);
  return nameBuffer;
}

bool CompareHotkeys(const HotkeyEntry& a, const HotkeyEntry& b) {
  return sortsBefore(sortKeyOf(a, 0), sortKeyOf(b, 1));
}

void SortHotkeys(HotkeyEntry* table, int first, int last) {
  if (!table || first >= last) return;
  // Each record's name is made once, and the keys are sorted in place of the records (large
  // ones); the records then move once, to where their keys ended.
  const int count = last - first + 1;
  std::vector<SortKey> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) keys.push_back(sortKeyOf(table[first + k], first + k));
  sortKeys(keys.data(), 0, count - 1);
  std::vector<HotkeyEntry> sorted;
  sorted.reserve(static_cast<std::size_t>(count));
  for (const SortKey& key : keys) sorted.push_back(table[key.from]);
  std::copy(sorted.begin(), sorted.end(), table + first);
}
