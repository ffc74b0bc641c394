// The loaded hotkey table, built by the plug-in's own merge and sort.
#include "tools/qrvdevice/state/loaded_hotkeys.h"

#include <cstring>

#include "plugin/settings/hotkey_names.h"

int loadedHotkeyTable(const std::vector<StoredHotkeyEntry>& stored,
                      HotkeyEntry (&table)[kHotkeyCapacity], HotkeyEntry* launchConfig) {
  // One spare record past the stored ones. Each record is zeroed before it is filled, so fields a
  // stored entry does not set are 0, and index keeps the stored position; texts are copied into
  // fixed WCHAR buffers whose length is given in characters.
  std::vector<HotkeyEntry> records(stored.size() + 1);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    HotkeyEntry& r = records[i];
    std::memset(&r, 0, sizeof r);
    r.index = static_cast<std::int32_t>(i);
    r.keyCode = stored[i].keyCode;
    r.modifiers = stored[i].modifiers;
    r.action = stored[i].action;
    r.data = stored[i].data;
    textCopy(r.application, sizeof r.application / sizeof(WCHAR), stored[i].application.c_str());
    textCopy(r.arguments, sizeof r.arguments / sizeof(WCHAR), stored[i].arguments.c_str());
  }
  HotkeyEntry found;
  std::memset(&found, 0, sizeof found);
  // At most kHotkeyCapacity stored records are passed to the merge; stored entries past that limit
  // are left out.
  int count = stored.size() > static_cast<std::size_t>(kHotkeyCapacity)
                  ? kHotkeyCapacity
                  : static_cast<int>(stored.size());
  // The merge fills the table from the built-in and stored keys and returns the occupied count;
  // only slots 0 to occupied - 1 are then sorted.
  int occupied = MergeHotkeys(records.data(), count, table, found);
  SortHotkeys(table, 0, occupied - 1);
  if (launchConfig != nullptr) *launchConfig = found;
  return occupied;
}
