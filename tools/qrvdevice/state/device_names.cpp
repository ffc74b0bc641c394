// Names of switches, hotkey actions and error pages.
#include "tools/qrvdevice/state/device_names.h"

#include "hzkcore/document_ids.h"
#include "plugin/schema/builtin_schema.h"
#include "plugin/settings/handlers.h"
#include "tools/qrvdevice/state/schema_view.h"

namespace {

// The names a person knows the switches by, by parameter id; where the device keeps each comes
// from the handlers.
const std::map<std::int32_t, const char*> kSwitchNames = {
    {kEnableQrvId, "Enable QRV"},
    {kShowTaskbarId, "Show Taskbar"},
    {kTaskbarEnabledId, "Taskbar Enabled"},
    {kStartMenuEnabledId, "Start Menu Enabled"},
    {kDesktopEnabledId, "Desktop Enabled"},
    {kSelectorEnabledId, "Enable Application Selector"},
    {kAddressBarId, "Browser Address Bar"},
    {kToolbarId, "Browser Toolbar"},
    {kStatusBarId, "Browser Status Bar"},
    {kMenuBarId, "Browser Menu Bar"},
    {kWarnLeavingSecureId, "Warn when leaving a secure page"},
    {kWarnSecurityBlocksId, "Warn when security blocks page"},
    {kCookiesId, "Enable Cookies"},
};

// One entry per switch place the handlers give, in their order; a place whose id is missing from
// the name table is still listed, under the name "switch".
std::vector<NamedSwitch> switches() {
  std::vector<NamedSwitch> named;
  for (const SwitchPlace& place : SwitchPlaces()) {
    auto name = kSwitchNames.find(place.id);
    named.push_back({name != kSwitchNames.end() ? name->second : "switch", place.view,
                     place.number});
  }
  return named;
}

}  // namespace

// Built on first use and kept for the program's life, which is what lets switchNamed hand out
// pointers into it.
const std::vector<NamedSwitch>& namedSwitches() {
  static const std::vector<NamedSwitch> named = switches();
  return named;
}

// A linear search; the first entry with the same view flag and number is returned.
const NamedSwitch* switchNamed(bool view, std::int32_t number) {
  for (const NamedSwitch& item : namedSwitches()) {
    if (item.view == view && item.number == number) return &item;
  }
  return nullptr;
}

// Any stored value other than 0 or 1 counts as on and is shown with its number, e.g. 5 gives "on
// (5)".
std::string switchText(const std::map<std::int32_t, std::int32_t>& values, std::int32_t number) {
  auto found = values.find(number);
  if (found == values.end()) return "not set";
  if (found->second == 0) return "off";
  if (found->second == 1) return "on";
  return "on (" + std::to_string(found->second) + ")";
}

std::string actionName(std::int32_t action) {
  // Uses the first hotkey frame version's schema, where node 0 holds the Action items; the first
  // item whose value equals the code gives the name.
  static const SchemaView frame(HotkeyFrameVersions[0]);
  const SchemaNode* node = frame.byId(0);  // Action
  if (node != nullptr) {
    for (const SchemaItem& item : node->items) {
      if (item.value == action) return item.name;
    }
  }
  return std::string();
}

std::string errorPageName(std::size_t page) {
  // Page k is parameter kFirstErrorPageId + k in the first root schema version; when the schema
  // has no such node the fallback counts from one, so page 0 becomes "error page 1".
  static const SchemaView root(RootVersions[0]);
  const SchemaNode* node = root.byId(kFirstErrorPageId + static_cast<std::int32_t>(page));
  return node != nullptr ? node->name : "error page " + std::to_string(page + 1);
}
