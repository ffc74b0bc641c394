// Comparing two device states field by field.
#include "tools/qrvdevice/state/state_diff.h"

#include <algorithm>
#include <functional>
#include <set>

#include "plugin/settings/hotkey_names.h"
#include "tools/qrvdevice/state/device_names.h"
#include "tools/qrvdevice/state/loaded_hotkeys.h"

namespace {

std::string utf8(const Text& text) { return textToUtf8(text.c_str(), text.size()); }

// In double quotes, control characters as \xNN, cut past 60 characters.
std::string quote(const Text& text) {
  std::string out = "\"";
  std::size_t shown = 0;
  for (WCHAR c : text) {
    if (shown++ == 60) {
      out += "...";
      break;
    }
    // C0 and C1 control units are written as two hex digits of their value; a tab, for example,
    // becomes \x09.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      static const char digits[] = "0123456789abcdef";
      out += std::string("\\x") + digits[(c >> 4) & 0xF] + digits[c & 0xF];
    } else {
      out += textToUtf8(&c, 1);
    }
  }
  return out + "\"";
}

// Builds the line as "sign subject: detail", for example "~ Taskbar Enabled: on -> off". The ":
// detail" part is dropped when the detail is empty.
void add(std::vector<StateChange>& out, char sign, const std::string& kind,
         const std::string& subject, const std::string& detail) {
  out.push_back({sign, kind, subject,
                 std::string(1, sign) + " " + subject + (detail.empty() ? "" : ": " + detail)});
}

// The union of the setting numbers of both maps, in ascending order.
std::set<std::int32_t> numbersOf(const std::map<std::int32_t, std::int32_t>& a,
                                 const std::map<std::int32_t, std::int32_t>& b) {
  std::set<std::int32_t> numbers;
  for (const auto& item : a) numbers.insert(item.first);
  for (const auto& item : b) numbers.insert(item.first);
  return numbers;
}

bool sameValue(const std::map<std::int32_t, std::int32_t>& a,
               const std::map<std::int32_t, std::int32_t>& b, std::int32_t number) {
  auto x = a.find(number), y = b.find(number);
  // A number absent from both sides counts as unchanged. A number absent from only one side counts
  // as changed.
  if (x == a.end() || y == b.end()) return (x == a.end()) == (y == b.end());
  return x->second == y->second;
}

void compareSwitches(const DeviceSettings& before, const DeviceSettings& after,
                     std::vector<StateChange>& out) {
  // Named switches are compared in whichever map they belong to, the settings or the view
  // settings.
  for (const NamedSwitch& item : namedSwitches()) {
    const auto& a = item.view ? before.viewSettings : before.settings;
    const auto& b = item.view ? after.viewSettings : after.settings;
    if (sameValue(a, b, item.number)) continue;
    add(out, '~', "switch", item.name,
        switchText(a, item.number) + " -> " + switchText(b, item.number));
  }
  // Numbers no switch is named by; a browser bar's setting that moves with its view setting is
  // the same switch written twice.
  for (bool view : {false, true}) {
    const auto& a = view ? before.viewSettings : before.settings;
    const auto& b = view ? after.viewSettings : after.settings;
    for (std::int32_t number : numbersOf(a, b)) {
      if (switchNamed(view, number) != nullptr || sameValue(a, b, number)) continue;
      // For a plain setting, this looks for a view switch of the same number.
      const NamedSwitch* bar = view ? nullptr : switchNamed(true, number);
      // The change is skipped only when both sides hold the number in both maps and the view
      // setting equals the setting before and after. In that case the view switch's own line
      // already shows it.
      if (bar != nullptr && a.count(number) && b.count(number) &&
          before.viewSettings.count(number) && after.viewSettings.count(number) &&
          before.viewSettings.at(number) == a.at(number) &&
          after.viewSettings.at(number) == b.at(number)) {
        continue;
      }
      add(out, '~', view ? "view setting" : "setting",
          std::string(view ? "view setting " : "setting ") + std::to_string(number) +
              (bar != nullptr ? " (" + std::string(bar->name) + ")" : std::string()),
          switchText(a, number) + " -> " + switchText(b, number));
    }
  }
}

void comparePassword(const DeviceSettings& before, const DeviceSettings& after,
                     std::vector<StateChange>& out) {
  // Only whether the password was set, cleared or changed is reported, never the text.
  if (before.password == after.password) return;
  if (before.password.empty()) {
    add(out, '+', "password", "administrator password", "set");
  } else if (after.password.empty()) {
    add(out, '-', "password", "administrator password", "cleared");
  } else {
    add(out, '~', "password", "administrator password", "changed");
  }
}

std::string applicationText(const StoredAppEntry& a) {
  std::string text = quote(a.title);
  if (!a.executable.empty()) text += " " + utf8(a.executable);
  if (!a.arguments.empty()) text += " " + utf8(a.arguments);
  if (a.runAtStartup) text += ", at startup after " + std::to_string(a.startupDelay) + " s";
  return text;
}

// All six stored fields must match. This is the strictest of the three pairings.
bool sameApplication(const StoredAppEntry& a, const StoredAppEntry& b) {
  return a.title == b.title && a.executable == b.executable && a.arguments == b.arguments &&
         a.iconFile == b.iconFile && a.runAtStartup == b.runAtStartup &&
         a.startupDelay == b.startupDelay;
}

// What changed of an application that stayed, field by field.
std::string applicationDetail(const StoredAppEntry& a, const StoredAppEntry& b) {
  std::string detail;
  // Each changed field is appended after ", " once the detail is no longer empty.
  auto text = [&](const char* field, const Text& x, const Text& y) {
    if (x != y)
      detail +=
          (detail.empty() ? "" : ", ") + std::string(field) + " " + quote(x) + " -> " + quote(y);
  };
  auto number = [&](const char* field, std::int32_t x, std::int32_t y) {
    if (x != y) {
      detail += (detail.empty() ? "" : ", ") + std::string(field) + " " + std::to_string(x) +
                " -> " + std::to_string(y);
    }
  };
  text("title", a.title, b.title);
  text("executable", a.executable, b.executable);
  text("arguments", a.arguments, b.arguments);
  text("icon", a.iconFile, b.iconFile);
  number("run at startup", a.runAtStartup, b.runAtStartup);
  number("startup delay", a.startupDelay, b.startupDelay);
  return detail;
}

// Applications are followed by what they are, not by their place: an application that stays
// and only moves up the list is one change, "moved from 4". They are paired first by all their
// fields, then by their title, then by their place; the rest were removed or added.
void compareApplications(const DeviceSettings& before, const DeviceSettings& after,
                         std::vector<StateChange>& out) {
  const std::vector<StoredAppEntry>& a = before.applications;
  const std::vector<StoredAppEntry>& b = after.applications;
  // Marks an application that has no partner yet.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> pairOfBefore(a.size(), kNone), pairOfAfter(b.size(), kNone);
  // A greedy pass: each unpaired before-entry takes the first unpaired after-entry that `same`
  // accepts. Earlier passes take precedence over later ones.
  auto pairUp = [&](const std::function<bool(std::size_t, std::size_t)>& same) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      for (std::size_t j = 0; j < b.size() && pairOfBefore[i] == kNone; ++j) {
        if (pairOfAfter[j] == kNone && same(i, j)) {
          pairOfBefore[i] = j;
          pairOfAfter[j] = i;
        }
      }
    }
  };
  // Example: before [A, B] and after [B, A] pair fully here. At p=0 this yields "application 1
  // "B": moved from 2", and at p=1 "moved from 1".
  pairUp([&](std::size_t i, std::size_t j) { return sameApplication(a[i], b[j]); });
  pairUp([&](std::size_t i, std::size_t j) { return a[i].title == b[j].title; });
  // Leftovers at the same index are paired last, so an application edited in place shows its
  // changed fields rather than a removal and an addition.
  pairUp([&](std::size_t i, std::size_t j) { return i == j; });

  // Walks positions up to the longer list, so changes come out in list order. Removals use their
  // place before, and additions and changes use their place after.
  for (std::size_t p = 0; p < std::max(a.size(), b.size()); ++p) {
    if (p < b.size() && pairOfAfter[p] != kNone) {
      const std::size_t i = pairOfAfter[p];
      std::string detail = applicationDetail(a[i], b[p]);
      if (i != p) detail += (detail.empty() ? "" : ", ") + std::string("moved from ") + std::to_string(i + 1);
      // An application that is paired, unchanged and unmoved produces no line.
      if (!detail.empty()) {
        add(out, '~', "application", "application " + std::to_string(p + 1) + " " + quote(b[p].title),
            detail);
      }
    }
    if (p < a.size() && pairOfBefore[p] == kNone) {
      add(out, '-', "application", "application " + std::to_string(p + 1), quote(a[p].title));
    }
    if (p < b.size() && pairOfAfter[p] == kNone) {
      add(out, '+', "application", "application " + std::to_string(p + 1), applicationText(b[p]));
    }
  }
}

struct LoadedHotkey {
  std::string name;
  HotkeyEntry entry;
};

// The device's load merges the built-in keys into a table, and the returned count bounds the scan.
// Slots with key code 0 are skipped. The key name becomes the identity used for matching.
std::vector<LoadedHotkey> loadedHotkeys(const DeviceSettings& settings) {
  static HotkeyEntry table[kHotkeyCapacity];
  int occupied = loadedHotkeyTable(settings.hotkeys, table, nullptr);
  std::vector<LoadedHotkey> list;
  for (int slot = 0; slot < occupied; ++slot) {
    if (table[slot].keyCode == 0) continue;
    list.push_back(
        {textToUtf8(HotkeyKeyName(table[slot].keyCode, table[slot].modifiers)), table[slot]});
  }
  return list;
}

std::string actionText(std::int32_t action) {
  std::string name = actionName(action);
  // An action without a name is shown as "action N".
  return name.empty() ? "action " + std::to_string(action) : name;
}

std::string hotkeyText(const HotkeyEntry& h) {
  std::string text = actionText(h.action);
  if (h.application[0]) text += " " + quote(h.application);
  if (h.arguments[0]) text += " " + quote(h.arguments);
  return text;
}

// Compares the action and the application and argument texts up to their terminators.
bool sameUse(const HotkeyEntry& x, const HotkeyEntry& y) {
  return x.action == y.action && Text(x.application) == Text(y.application) &&
         Text(x.arguments) == Text(y.arguments);
}

// Hotkeys are followed by their keys, as the device loads them (the built-in keys merged in).
// A built-in key that the device no longer stores was removed, and comes back at the next
// load; a key that left and one that came with the same use are one hotkey that moved.
void compareHotkeys(const DeviceSettings& before, const DeviceSettings& after,
                    std::vector<StateChange>& out) {
  std::vector<LoadedHotkey> a = loadedHotkeys(before), b = loadedHotkeys(after);
  std::set<std::pair<std::uint32_t, std::uint32_t>> storedBefore, storedAfter;
  for (const StoredHotkeyEntry& h : before.hotkeys) storedBefore.insert({h.keyCode, h.modifiers});
  for (const StoredHotkeyEntry& h : after.hotkeys) storedAfter.insert({h.keyCode, h.modifiers});
  // A device that committed its hotkeys stores every key it has, the built-in ones among them;
  // one that never did (a state file may list only its own keys) has the built-in keys all the
  // same.
  auto storesBuiltInKeys = [](const std::set<std::pair<std::uint32_t, std::uint32_t>>& keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [](const auto& key) { return IsBuiltInHotkey(key.first, key.second); });
  };
  // A side counts as committed when it stores at least one built-in key.
  const bool committedBefore = storesBuiltInKeys(storedBefore);
  const bool committedAfter = storesBuiltInKeys(storedAfter);
  auto comesBack = [&](const HotkeyEntry& h) {
    const std::pair<std::uint32_t, std::uint32_t> key{h.keyCode, h.modifiers};
    // True for a built-in key that the committed after-state no longer stores, and that the
    // before-state either stored or never committed. Such a key still shows in the loaded list
    // `b`, although it was dropped.
    return IsBuiltInHotkey(h.keyCode, h.modifiers) && committedAfter &&
           storedAfter.count(key) == 0 && (!committedBefore || storedBefore.count(key) != 0);
  };

  std::vector<bool> matched(b.size(), false);
  std::vector<std::size_t> removed;     // of a
  std::vector<std::string> returning;   // of each removed key that comes back: with what
  for (std::size_t i = 0; i < a.size(); ++i) {
    const LoadedHotkey& old = a[i];
    // The same key combination, taken in order when a device holds one twice.
    std::size_t k = 0;
    while (k < b.size() && (matched[k] || b[k].name != old.name)) ++k;
    // The comes-back after-key is consumed here, so it is not reported as added. The before-key is
    // queued as removed, with the action it comes back with.
    if (k < b.size() && comesBack(b[k].entry)) {
      matched[k] = true;
      removed.push_back(i);
      returning.push_back(actionText(b[k].entry.action));
      continue;
    }
    // No after-key has this name, so the key is removed. The empty note means it does not come
    // back.
    if (k == b.size()) {
      removed.push_back(i);
      returning.emplace_back();
      continue;
    }
    matched[k] = true;
    const HotkeyEntry& x = old.entry;
    const HotkeyEntry& y = b[k].entry;
    std::string detail;
    if (x.action != y.action)
      detail = "action " + actionText(x.action) + " -> " + actionText(y.action);
    if (Text(x.application) != Text(y.application)) {
      detail += (detail.empty() ? "" : ", ") + std::string("application ") + quote(x.application) +
                " -> " + quote(y.application);
    }
    if (Text(x.arguments) != Text(y.arguments)) {
      detail += (detail.empty() ? "" : ", ") + std::string("arguments ") + quote(x.arguments) +
                " -> " + quote(y.arguments);
    }
    if (!detail.empty()) add(out, '~', "hotkey", "hotkey " + old.name, detail);
  }
  // Runs only after all pairing by name, so name matches take priority. A removed key that meets
  // an unmatched after-key of the same use is reported as one hotkey that moved to the new key.
  for (std::size_t r = 0; r < removed.size(); ++r) {
    const LoadedHotkey& old = a[removed[r]];
    const std::string back = returning[r].empty()
                                 ? std::string()
                                 : old.name + " comes back with " + returning[r] +
                                       " at the next start";
    std::size_t k = 0;
    while (k < b.size() && (matched[k] || !sameUse(b[k].entry, old.entry))) ++k;
    if (k < b.size()) {
      matched[k] = true;
      add(out, '~', "hotkey", "hotkey " + old.name + " -> " + b[k].name,
          "moved" + (back.empty() ? std::string() : "; " + back));
    } else {
      add(out, '-', "hotkey", "hotkey " + old.name, back);
    }
  }
  // After-keys still unmatched were added.
  for (std::size_t k = 0; k < b.size(); ++k) {
    if (!matched[k]) add(out, '+', "hotkey", "hotkey " + b[k].name, hotkeyText(b[k].entry));
  }
}

void compareErrorPages(const DeviceSettings& before, const DeviceSettings& after,
                       std::vector<StateChange>& out) {
  // No table on either side means nothing to report. When only the after-state lacks the table, a
  // single removal line is written.
  if (!before.errorPages && !after.errorPages) return;
  if (!after.errorPages) {
    add(out, '-', "error page", "error pages", "the table is removed");
    return;
  }
  // With no table before, the comparison is against the defaults, so only pages that differ from
  // the default pages are listed.
  std::array<Text, kStoredErrorPages> base =
      before.errorPages ? *before.errorPages : defaultErrorPages();
  if (!before.errorPages) {
    add(out, '+', "error page", "error pages",
        "a new device installs its default error pages at the first apply");
    // Flags the line as something the device does by itself.
    out.back().deviceStep = true;
  }
  for (std::size_t k = 0; k < kStoredErrorPages; ++k) {
    if (base[k] == (*after.errorPages)[k]) continue;
    add(out, '~', "error page", "error page " + errorPageName(k),
        quote(base[k]) + " -> " + quote((*after.errorPages)[k]));
  }
}

std::string registryText(const RegistryValue& value) {
  switch (value.kind) {
    case RegistryValue::Kind::Number:
      return std::to_string(value.number);
    case RegistryValue::Kind::Text:
      return quote(textFromUtf8(value.text));
    default:
      return "not set";
  }
}

}  // namespace

// Lines come out in a fixed order: switches, password, applications, hotkeys, error pages, then
// the two registry values.
std::vector<StateChange> stateChanges(const DeviceState& before, const DeviceState& after) {
  std::vector<StateChange> out;
  compareSwitches(before.settings, after.settings, out);
  comparePassword(before.settings, after.settings, out);
  compareApplications(before.settings, after.settings, out);
  compareHotkeys(before.settings, after.settings, out);
  compareErrorPages(before.settings, after.settings, out);
  // RegistryValue equality compares kind, number and text, so a number and a text with the same
  // spelling differ.
  if (!(before.configFiltersOff == after.configFiltersOff)) {
    add(out, '~', "registry", "ConfigFiltersOff",
        registryText(before.configFiltersOff) + " -> " + registryText(after.configFiltersOff));
  }
  if (!(before.packageRoot == after.packageRoot)) {
    add(out, '~', "registry", "package root (APPS)",
        registryText(before.packageRoot) + " -> " + registryText(after.packageRoot));
  }
  return out;
}
