// The diff of two device states that plan prints: one line per change a person recognises.
#include "tools/qrvdevice/state/state_diff.h"
#include "support/row_names.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every row starts both sides from the settings a device has by default.
DeviceState freshState() {
  DeviceState state;
  state.settings = defaultDeviceSettings();
  return state;
}

StoredAppEntry app(const char* title, const char* executable) {
  StoredAppEntry a;
  a.title = textFromUtf8(title);
  a.executable = textFromUtf8(executable);
  return a;
}

// The application defaults to an empty text, as the built-in entries carry it.
StoredHotkeyEntry hotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::int32_t action,
                    const char* application = "") {
  StoredHotkeyEntry h;
  h.keyCode = keyCode;
  h.modifiers = modifiers;
  h.action = action;
  h.application = textFromUtf8(application);
  return h;
}

// The ten built-in hotkeys as a device stores them after its first commit.
std::vector<StoredHotkeyEntry> builtInHotkeys() {
  std::vector<StoredHotkeyEntry> list;
  // Codes 179 through 188, inclusive, give ten entries, none with modifiers and each with action
  // 6. The rows below expect 179 to print as F1 and action 6 as No Action.
  for (std::uint32_t code = 179; code <= 188; ++code) list.push_back(hotkey(code, 0, 6));
  return list;
}

// `after` starts as a copy of `before`.
struct Case {
  // before shapes the settings both sides share, after then edits the copy, and lines holds the
  // expected lines in their order.
  const char* name;
  std::function<void(DeviceSettings&)> before, after;
  std::vector<std::string> lines;
};

// Leaves the settings as freshState gave them.
const auto kNone = [](DeviceSettings&) {};
// Lines begin with + for something added, - for something removed and ~ for a change. Applications
// are numbered from 1 by place. Hotkeys pair by key code and modifiers, so 65 and 122 under
// modifier 2 give two lines although each stands first in its list. A setting with no named switch
// is shown by its index and value.
const Case kCases[] = {
    {"nothing", kNone, kNone, {}},
    {"a switch",
     kNone,
     [](DeviceSettings& s) { s.settings[1] = 0; },
     {"~ Taskbar Enabled: on -> off"}},
    {"a view setting",
     kNone,
     [](DeviceSettings& s) { s.viewSettings[1] = 0; },
     {"~ Show Taskbar: on -> off"}},
    {"a browser bar is one change, written twice",
     kNone,
     [](DeviceSettings& s) {
       // Index 21 in both arrays is one bar, so writing both gives a single line. Writing settings
       // alone, as the next row does, names the index as well.
       s.viewSettings[21] = 0;
       s.settings[21] = 0;
     },
     {"~ Browser Toolbar: on -> off"}},
    {"a bar's setting alone",
     kNone,
     [](DeviceSettings& s) { s.settings[21] = 0; },
     {"~ setting 21 (Browser Toolbar): on -> off"}},
    {"a number no switch has",
     kNone,
     [](DeviceSettings& s) { s.settings[77] = 3; },
     {"~ setting 77: not set -> on (3)"}},
    {"the password is never shown",
     [](DeviceSettings& s) { s.password = u"old"; },
     [](DeviceSettings& s) { s.password = u"new secret"; },
     {"~ administrator password: changed"}},
    {"a password set",
     kNone,
     [](DeviceSettings& s) { s.password = u"x"; },
     {"+ administrator password: set"}},
    {"a password cleared",
     [](DeviceSettings& s) { s.password = u"x"; },
     [](DeviceSettings& s) { s.password.clear(); },
     {"- administrator password: cleared"}},
    {"applications added, changed and removed by place",
     [](DeviceSettings& s) {
       // Notes holds place 2 before and has no entry after, so it is reported removed under its
       // old number.
       s.applications = {app("Inventory", "\\inv.exe"), app("Notes", "\\n.exe")};
     },
     [](DeviceSettings& s) {
       s.applications = {app("Inventory", "\\inv2.exe")};
       // runAtStartup joins the executable change on the one line for place 1.
       s.applications[0].runAtStartup = 1;
     },
     {"~ application 1 \"Inventory\": executable \"\\inv.exe\" -> \"\\inv2.exe\", run at startup "
      "0 -> 1",
      "- application 2: \"Notes\""}},
    {"an application added",
     kNone,
     [](DeviceSettings& s) { s.applications = {app("Scanner", "\\scan.exe")}; },
     {"+ application 1: \"Scanner\" \\scan.exe"}},
    {"built-in hotkeys stored for the first time are no change",
     kNone,
     [](DeviceSettings& s) { s.hotkeys = builtInHotkeys(); },
     {}},
    {"a built-in hotkey given an action",
     kNone,
     [](DeviceSettings& s) {
       // Storing the ten built-ins alone gives no lines, so the fresh default compares as them.
       // Here only entry 0 differs.
       s.hotkeys = builtInHotkeys();
       s.hotkeys[0] = hotkey(179, 0, 0, "\\inv.exe");
     },
     {"~ hotkey F1: action No Action -> Launch Application, application \"\" -> \"\\inv.exe\""}},
    {"hotkeys added and removed by their keys",
     [](DeviceSettings& s) { s.hotkeys = {hotkey(65, 2, 2)}; },
     [](DeviceSettings& s) { s.hotkeys = {hotkey(122, 2, 3)}; },
     {"- hotkey Ctrl + A", "+ hotkey Ctrl + F11: Launch QRV Config"}},
    {"an application that stays and moves up is one change",
     [](DeviceSettings& s) {
       // Mail keeps place 1 with the same values and gives no line. Scanner, fourth before and
       // second after, is matched to its old entry rather than to Notes, which held place 2.
       s.applications = {app("Mail", "\\m.exe"), app("Notes", "\\n.exe"), app("Maps", "\\p.exe"),
                         app("Scanner", "\\s.exe")};
     },
     [](DeviceSettings& s) {
       s.applications = {app("Mail", "\\m.exe"), app("Scanner", "\\s2.exe")};
     },
     {"~ application 2 \"Scanner\": executable \"\\s.exe\" -> \"\\s2.exe\", moved from 4",
      "- application 2: \"Notes\"", "- application 3: \"Maps\""}},
    {"a hotkey moved onto another key names both",
     [](DeviceSettings& s) {
       s.hotkeys = builtInHotkeys();
       // Before, F2 (code 180) carries action 4. After, F2 is gone and Ctrl + S carries action 4.
       // The diff reports this as one move, not a removal and an addition.
       s.hotkeys[1] = hotkey(180, 0, 4);
     },
     [](DeviceSettings& s) {
       s.hotkeys = builtInHotkeys();
       s.hotkeys.erase(s.hotkeys.begin() + 1);
       s.hotkeys.push_back(hotkey(83, 2, 4));
     },
     {"~ hotkey F2 -> Ctrl + S: moved; F2 comes back with No Action at the next start"}},
    {"a built-in key removed comes back",
     kNone,
     [](DeviceSettings& s) {
       s.hotkeys = builtInHotkeys();
       // Erasing entry 2 drops code 181, printed as F3. A removed built-in key is reported with
       // the note that it returns.
       s.hotkeys.erase(s.hotkeys.begin() + 2);
     },
     {"- hotkey F3: F3 comes back with No Action at the next start"}},
    {"error pages installed and changed",
     kNone,
     [](DeviceSettings& s) {
       // Before has no error pages at all, so the first line says the defaults get installed.
       // Entry 2 is the 404 page, and its default path shows on the left of the second line.
       s.errorPages = defaultErrorPages();
       (*s.errorPages)[2] = u"\\my404.htm";
     },
     {"+ error pages: a new device installs its default error pages at the first apply",
      "~ error page (404) Object Not Found: \"\\Windows\\ErrorPages\\404.htm\" -> "
      "\"\\my404.htm\""}},
};

class StateDiffRows : public ::testing::TestWithParam<Case> {};

TEST_P(StateDiffRows, EachChangeIsOneLine) {
  const Case& c = GetParam();
  DeviceState before = freshState(), after = freshState();
  c.before(before.settings);
  // The copy is taken only after before's edit, so both sides share that edit and differ only by
  // after's edit.
  after.settings = before.settings;
  c.after(after.settings);
  std::vector<std::string> lines;
  // Only each change's printed line is compared here; the test below checks the other fields.
  for (const StateChange& change : stateChanges(before, after)) lines.push_back(change.line);
  EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(, StateDiffRows, ::testing::ValuesIn(kCases),
                         RowsNamedBy<&Case::name>());

TEST(StateDiff, ChangesCarryTheirSignKindAndSubject) {
  DeviceState before = freshState(), after = freshState();
  // Code 65 with modifier 2 prints as Ctrl + A, as in the rows above.
  after.settings.hotkeys = {hotkey(65, 2, 0)};
  after.packageRoot = RegistryValue::ofText("\\Apps");
  std::vector<StateChange> changes = stateChanges(before, after);
  // The hotkey change is expected first and the package root change second.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].sign, '+');
  EXPECT_EQ(changes[0].kind, "hotkey");
  EXPECT_EQ(changes[0].subject, "hotkey Ctrl + A");
  EXPECT_EQ(changes[1].line, "~ package root (APPS): not set -> \"\\Apps\"");
}

}  // namespace
