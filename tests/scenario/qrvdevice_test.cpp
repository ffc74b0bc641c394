// The emulator's front end on its own: creating a device, loading and showing its state,
// delivering files and mapping device paths.
#include "scenario_device.h"
#include "support/row_names.h"

using nlohmann::json;

namespace {

// Everything `load` sets, with values that differ from a new device's.
const char kFullState[] = R"({
  "settings": {"1": 0, "2": 0, "3": 1, "4": 1, "5": 1, "32": 0, "33": 1, "34": 0},
  "viewSettings": {"1": 0, "20": 1, "21": 0, "22": 1, "26": 0},
  "password": "s3cret pass",
  "applications": [
    {"title": "Scanner", "executable": "\\Program Files\\Scan\\scan.exe", "arguments": "-k",
     "iconFile": "\\Windows\\scan.ico", "runAtStartup": 1, "startupDelay": 5},
    {"title": "Notes \u00e9t\u00e9", "executable": "\\Windows\\notes.exe", "arguments": "",
     "iconFile": "", "runAtStartup": 0, "startupDelay": 0}
  ],
  "hotkeys": [
    {"keyCode": 181, "modifiers": 0, "action": 0, "data": 1, "application": "\\Windows\\calc.exe",
     "arguments": "/x"},
    {"keyCode": 122, "modifiers": 2, "action": 3, "data": 0, "application": "", "arguments": ""}
  ],
  "errorPages": ["a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"],
  "configFiltersOff": 1,
  "packageRoot": "\\Program Files\\Agent",
  "windows": [{"class": "Application Selector", "title": "Application Selector"}]
})";

// Tests the qrvdevice front end by running it as a separate process on a temporary device and
// checking exit codes, standard output and error, and the state that `show --json` prints. Most
// tests start from a device laid down by the fixture, load `kFullState` or a malformed text, and
// compare the shown state before and after. Two parameterised tables check how `init` treats a
// root that already holds files, and that every command refuses a root that is a plain file.
// `loadable` drops the run records (messages, calls, report) so that comparisons cover only the
// fields `load` sets.
json loadable(const json& state) {
  json copy = state;
  for (const char* field : {"messages", "calls", "report"}) copy.erase(field);
  return copy;
}

// Gives each TEST_F a new device already laid down by `init`, so no test sees another's state.
class QrvdeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { device.init(); }
  ScenarioDevice device;
};

// The registry texts carry doubled backslashes because the test expects the registry file to hold
// each path backslash escaped, so "\\\\" in C++ source is two backslashes in the searched text.
TEST_F(QrvdeviceTest, InitLaysDownTheImageAndRegistersTheComponent) {
  for (const char* file : {"Tolvex.exe", "QRVConfig.dll", "Windows/CVConfigManager.1.0.dll",
                           "Windows/HZKCORE.dll", "Windows/platform.dll"}) {
    EXPECT_TRUE(device.exists(file)) << file;
  }
  EXPECT_TRUE(std::filesystem::is_directory(device.file("Temp")));
  EXPECT_TRUE(std::filesystem::is_directory(device.file("Program Files/Agent/Mirdak")));
  std::string registry = readHostFile(device.root() / "state" / "registry.reg");
  for (const char* text : {"Corvane Desktop Utility", "QRV_ApplySettings", "QRV_SaveSettings",
                           "\\\\Windows\\\\QRVConfig.dll", "\\\\Program Files\\\\Agent"}) {
    EXPECT_NE(registry.find(text), std::string::npos) << text;
  }
  json state = device.state();
  EXPECT_EQ(state["packageRoot"], "\\Program Files\\Agent");
  // A new device has no filter switch set (null, not 0) and no applications, which is what later
  // tests take as the defaults.
  EXPECT_TRUE(state["configFiltersOff"].is_null());
  EXPECT_EQ(state["applications"], json::array());
}

// Plain `init` on an existing device must exit 1 with a message pointing to --force and must leave
// the loaded password in place.
TEST_F(QrvdeviceTest, InitRefusesAnExistingDeviceUnlessForced) {
  ASSERT_EQ(device.load(kFullState).code, 0);
  CommandResult again = device.run({"init"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
  EXPECT_EQ(device.state()["password"], "s3cret pass");

  // With --force the device is laid down again, so the password returns to empty and the image
  // files are back.
  device.ok({"init", "--force"});
  EXPECT_EQ(device.state()["password"], "");
  EXPECT_TRUE(device.exists("Tolvex.exe"));
}

// Settings and view settings are compared number by number, so only the numbers `kFullState` names
// are checked and any other numbers that show lists do not fail the test.
TEST_F(QrvdeviceTest, LoadThenShowGivesBackEveryField) {
  ASSERT_EQ(device.load(kFullState).code, 0);
  json shown = loadable(device.state());
  json expected = json::parse(kFullState);
  for (auto& item : expected.items()) {
    if (item.key() == "settings" || item.key() == "viewSettings") {
      for (auto& number : item.value().items()) {
        EXPECT_EQ(shown[item.key()][number.key()], number.value()) << item.key() << number.key();
      }
    } else {
      EXPECT_EQ(shown[item.key()], item.value()) << item.key();
    }
  }
  // What show writes, load takes back unchanged.
  ASSERT_EQ(device.load(device.state().dump()).code, 0);
  // Loading the dump of show must yield exactly the same loadable fields, proving show and load
  // are inverses.
  EXPECT_EQ(loadable(device.state()), shown);
}

// `fresh` is captured before anything is loaded, so it holds the defaults of a new device.
TEST_F(QrvdeviceTest, LoadGivesDefaultsToFieldsLeftOutAndClearsTheRunRecords) {
  json fresh = loadable(device.state());
  ASSERT_EQ(device.load(kFullState).code, 0);
  device.ok({"run"});
  ASSERT_FALSE(device.state()["report"].empty());

  // An empty object must reset every loadable field to its default and also empty the report,
  // calls and messages left by the earlier run.
  ASSERT_EQ(device.load("{}").code, 0);
  json state = device.state();
  EXPECT_EQ(loadable(state), fresh);
  EXPECT_EQ(state["report"], json::array());
  EXPECT_EQ(state["calls"], json::array());
  EXPECT_EQ(state["messages"], json::array());
}

TEST_F(QrvdeviceTest, MalformedStateFilesAreRefusedNamingTheFieldAndChangeNothing) {
  ASSERT_EQ(device.load(kFullState).code, 0);
  json before = device.state();

  // Builds a list of 21 application objects, one more than the 20 allowed; only entries after the
  // first get a leading comma, e.g. "[{...},{...}]".
  std::string apps21 = "[";
  for (int i = 0; i < 21; ++i) apps21 += std::string(i ? "," : "") + "{\"title\": \"a\"}";
  apps21 += "]";
  // 255 characters is one beyond the 254 a title may hold.
  std::string longTitle(255, 'x');

  // One malformed state text, with a part of the error message it must produce; 4294967296 in the
  // table is 2^32, one past the largest 32-bit unsigned value.
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // expected in the error
  };
  const Case cases[] = {
      {"not JSON", "{\"password\": ", "not valid JSON"},
      {"number beyond any range", "87E444", "not valid JSON: "},
      {"not an object", "[1, 2]", "expected an object"},
      {"delay is a text", R"({"applications": [{}, {}, {"startupDelay": "5"}]})",
       "applications[2].startupDelay: expected a number"},
      {"delay is a fraction", R"({"applications": [{"startupDelay": 1.5}]})",
       "applications[0].startupDelay: expected a whole number"},
      {"setting out of range", R"({"settings": {"4": 4294967296}})", "settings.4: "},
      {"setting number is a word", R"({"settings": {"taskbar": 1}})", "settings.taskbar"},
      {"negative key code", R"({"hotkeys": [{"keyCode": -1}]})", "hotkeys[0].keyCode: -1"},
      {"21 applications", "{\"applications\": " + apps21 + "}", "applications: more than 20"},
      {"title too long", "{\"applications\": [{\"title\": \"" + longTitle + "\"}]}",
       "applications[0].title: longer than 254"},
      {"12 error pages", R"({"errorPages": ["a","b","c","d","e","f","g","h","i","j","k","l"]})",
       "errorPages: expected null or a list of 13 texts"},
      {"error page is a number",
       R"({"errorPages": ["a","b","c","d","e","f","g","h","i","j","k","l", 7]})",
       "errorPages[12]: expected a text"},
      {"password is a number", R"({"password": 1234})", "password: expected a text"},
      {"password with NUL", R"({"password": "a\u0000b"})", "password: holds a NUL"},
      {"package root is a list", R"({"packageRoot": []})", "packageRoot: expected null"},
      {"window title with a tab", R"({"windows": [{"class": "A", "title": "x\ty"}]})",
       "windows[0].title: holds a tab"},
      {"window class with a newline", R"({"windows": [{"class": "A\nB", "title": "x"}]})",
       "windows[0].class: holds a tab or a line break"},
      {"misspelt field", R"({"aplications": []})", "aplications: unknown field"},
      {"misspelt application field", R"({"applications": [{"titel": "x"}]})",
       "applications[0].titel: unknown field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandResult result = device.load(c.text);
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // The whole state, run records included, must equal the one taken before the cases, so a
    // refused load changes nothing.
    EXPECT_EQ(device.state(), before);
  }
}

// The fields only a run writes are dropped on load, while the password in the same file is still
// taken.
TEST_F(QrvdeviceTest, LoadIgnoresWhatOnlyTheDeviceWrites) {
  const char* written = R"json({"calls": ["GetSetting(4, 1)"], "messages": [{"message": 1}],
                                  "report": [{"call": "getInfo"}], "password": "p"})json";
  ASSERT_EQ(device.load(written).code, 0);
  json state = device.state();
  EXPECT_EQ(state["password"], "p");
  EXPECT_EQ(state["calls"], json::array());
  EXPECT_EQ(state["report"], json::array());
}

// The summary must not contain the password text, yet must show labels and values drawn from
// `kFullState`.
TEST_F(QrvdeviceTest, ShowSummarisesWithoutThePassword) {
  ASSERT_EQ(device.load(kFullState).code, 0);
  std::string summary = device.ok({"show"}).out;
  EXPECT_EQ(summary.find("s3cret"), std::string::npos);
  for (const char* text : {"Administrator password: set", "Taskbar Enabled", "off",
                           "Enable Application Selector", "Scanner", "F3", "Launch Application",
                           "Ctrl + F11", "Launch QRV Config", "13 changed"}) {
    EXPECT_NE(summary.find(text), std::string::npos) << text << "\n" << summary;
  }
}

// Push copies a host file into the Mirdak folder under the package root, keeping its own name
// unless a target name is given.
TEST_F(QrvdeviceTest, PushDeliversIntoThePackageFolder) {
  std::filesystem::path source = device.scratch() / "kiosk.xml";
  writeHostFile(source, "<x/>");
  device.ok({"push", source.string()});
  EXPECT_EQ(device.readFile("Program Files/Agent/Mirdak/kiosk.xml"), "<x/>");
  device.ok({"push", source.string(), "QRVall.cfg"});
  EXPECT_EQ(device.readFile("Program Files/Agent/Mirdak/QRVall.cfg"), "<x/>");

  // The package folder follows the APPS value.
  ASSERT_EQ(device.load(R"({"packageRoot": "\\Apps"})").code, 0);
  device.ok({"push", source.string(), "QRVwm.cfg"});
  EXPECT_TRUE(device.exists("Apps/Mirdak/QRVwm.cfg"));

  // Target names that climb, contain a path separator or are empty are refused, as is a missing
  // source and a device with no package root.
  for (const char* name : {"..", "..\\x.cfg", "a/b.cfg", ""}) {
    EXPECT_EQ(device.run({"push", source.string(), name}).code, 1) << name;
  }
  EXPECT_EQ(device.run({"push", (device.scratch() / "absent.xml").string()}).code, 1);
  ASSERT_EQ(device.load(R"({"packageRoot": null})").code, 0);
  EXPECT_EQ(device.run({"push", source.string()}).code, 1);
}

// Device paths are matched without regard to case or slash direction and ".." is resolved within
// the device files; a path that leaves them fails with empty output.
TEST_F(QrvdeviceTest, DevicePathsNeverClimbAboveTheRoot) {
  struct Case {
    const char* path;
    const char* host;  // below files/; null: names nothing
  };
  const Case cases[] = {
      {"\\Windows\\HZKCORE.dll", "Windows/HZKCORE.dll"},
      {"/windows/hzkcore.dll", "Windows/HZKCORE.dll"},
      {"\\Temp\\..\\Windows", "Windows"},
      {"\\..\\state\\registry.reg", nullptr},
      {"\\Windows\\..\\..\\state", nullptr},
      {"..", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CommandResult result = device.run({"path", c.path});
    if (c.host) {
      ASSERT_EQ(result.code, 0) << result.err;
      // The output ends with a newline, which is cut before the comparison; `equivalent` also
      // requires both paths to exist.
      EXPECT_TRUE(std::filesystem::equivalent(result.out.substr(0, result.out.size() - 1),
                                              device.file(c.host)));
    } else {
      EXPECT_EQ(result.code, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find("names nothing"), std::string::npos) << result.err;
    }
  }
}

// Without the launcher in the image, a run must fail and name the launcher's device path.
TEST_F(QrvdeviceTest, RunFailsWhenTheLauncherCannotBeRun) {
  std::filesystem::remove(device.file("Tolvex.exe"));
  CommandResult result = device.run({"run"});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("cannot run \\Tolvex.exe"), std::string::npos) << result.err;
}

// A registry file that cannot be parsed makes show, show --json and push fail naming the file;
// load fails too, and the file's text is left exactly as written.
TEST_F(QrvdeviceTest, AnUnreadableRegistryIsReportedAndKept) {
  std::filesystem::path registry = device.root() / "state" / "registry.reg";
  writeHostFile(registry, "not a registry\n[HKEY_LOCAL_MACHINE\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show"}, {"show", "--json"}, {"push", registry.string(), "x.cfg"}}) {
    CommandResult result = device.run(args);
    EXPECT_EQ(result.code, 1) << args[0];
    EXPECT_NE(result.err.find("registry.reg"), std::string::npos) << result.err;
  }
  EXPECT_EQ(device.load("{}").code, 1);
  EXPECT_EQ(readHostFile(registry), "not a registry\n[HKEY_LOCAL_MACHINE\n");
}

// The device is never laid down: wrong arguments must exit 2 with a usage message before the
// device is looked at, while valid commands exit 1 saying there is no device.
TEST(QrvdeviceUsage, WrongUseExitsWithTwoAndAMissingDeviceWithOne) {
  ScenarioDevice device;  // not created
  const std::vector<std::string> usage[] = {
      {}, {"frobnicate"}, {"init", "--forse"}, {"load"}, {"show", "--xml"},
      {"push"}, {"run", "--line"}, {"run", "--line", "a", "b"}, {"report", "x"}, {"path"}};
  for (const auto& args : usage) {
    CommandResult result = device.run(args);
    EXPECT_EQ(result.code, 2) << (args.empty() ? "(nothing)" : args[0]);
    EXPECT_NE(result.err.find("usage"), std::string::npos);
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show"}, {"run"}, {"report"}}) {
    CommandResult result = device.run(args);
    EXPECT_EQ(result.code, 1) << args[0];
    EXPECT_NE(result.err.find("no device"), std::string::npos) << result.err;
  }
}

// ---- what init lays a device down on ----

// A device root as init finds it: made by a first init or not, then changed.
struct InitRootCase {
  // The row's name, passed to `RowsNamedBy` when the suite is instantiated.
  const char* label;
  bool initialised;                   // a device is laid down first
  std::vector<std::string> removed;   // below the root, after that
  std::vector<std::string> written;   // files below the root ("NAME/": a folder)
  std::string linkedFiles;            // not empty: files/ is a link to this folder beside it
  const char* refusal;                // empty: init --force lays a device down
};

// Rows with an empty refusal must let `init --force` succeed; the others expect the refusal text
// naming the entry that is no part of a device, e.g. "(notes.txt)". Removing "" in the first row
// deletes the root itself.
const InitRootCase kInitRootCases[] = {
    {"a missing folder", false, {""}, {}, "", ""},
    {"an empty folder", false, {}, {}, "", ""},
    {"a device", true, {}, {}, "", ""},
    {"a device with files of its own", true, {}, {"files/Temp/notes.txt", "files/Work/"}, "", ""},
    {"a device whose registry is gone", true, {"state/registry.reg"}, {}, "", ""},
    {"an init cut short", false, {}, {"state/lock", "files/Windows/HZKCORE.dll", "files/Temp/"},
     "", ""},
    {"someone's folder", false, {}, {"notes.txt", "photos/"}, "", "(notes.txt)"},
    {"a device with a file beside its folders", true, {}, {"notes.txt"}, "", "(notes.txt)"},
    {"files that are no device image", false, {}, {"files/report.doc"}, "", "(files/report.doc)"},
    {"a state folder without a registry and files that are no image", false, {},
     {"state/", "files/Windows/letter.doc"}, "", "(files/Windows/letter.doc)"},
    {"a journal without a registry", true, {"state/registry.reg"}, {"state/calls"}, "",
     "(state/calls)"},
    {"files that link to another folder", false, {}, {}, "elsewhere", "(files)"},
};

class InitRootRows : public ::testing::TestWithParam<InitRootCase> {};

TEST_P(InitRootRows, InitReplacesOnlyADevice) {
  const InitRootCase& c = GetParam();
  ScenarioDevice device;
  if (c.initialised) device.init();
  // A name of "" removes the whole root, since root / "" names the root folder.
  for (const std::string& name : c.removed) std::filesystem::remove_all(device.root() / name);
  for (const std::string& name : c.written) {
    if (name.back() == '/') {
      std::filesystem::create_directories(device.root() / name);
    } else {
      // A lock file is empty; everything else holds something.
      const bool lock = name.size() >= 4 && name.compare(name.size() - 4, 4, "lock") == 0;
      writeHostFile(device.root() / name, lock ? "" : "x");
    }
  }
  // Makes files/ a directory link to a folder in the scratch area holding mine.txt, so the test
  // can check that init does not reach through the link.
  if (!c.linkedFiles.empty()) {
    const std::filesystem::path target = device.scratch() / c.linkedFiles;
    writeHostFile(target / "mine.txt", "x");
    std::filesystem::create_directory_symlink(target, device.root() / "files");
  }
  // The snapshot is taken only when the root exists, since iterating a missing folder would throw.
  const bool existed = std::filesystem::exists(device.root());
  const std::map<std::string, std::string> before =
      existed ? snapshotOf(device.root()) : std::map<std::string, std::string>();

  CommandResult forced = device.run({"init", "--force"});
  // An empty refusal string marks a row where init must succeed, so only a new image is checked
  // and the test ends.
  if (*c.refusal == 0) {
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_TRUE(device.exists("Tolvex.exe"));
    EXPECT_EQ(device.state()["applications"], nlohmann::json::array());
    return;
  }
  EXPECT_EQ(forced.code, 1);
  EXPECT_EQ(forced.out, "");
  // The refusal must be the exact message, with the absolute root and the row's parenthesised
  // entry, and nothing on standard output.
  EXPECT_EQ(forced.err, "qrvdevice: " + std::filesystem::absolute(device.root()).string() +
                            " holds other files and is not a device " + c.refusal +
                            ": init replaces only a device, and lays one down only in an empty "
                            "or a new folder\n");
  EXPECT_EQ(device.run({"init"}).err, forced.err);  // without --force the same
  // Every file, folder and link below the root must be as before the refused init.
  EXPECT_EQ(snapshotOf(device.root()), before);     // touched nothing
  // The snapshot records a link only as "link" without following it, so the linked folder's file
  // is checked separately.
  if (!c.linkedFiles.empty()) {
    EXPECT_EQ(readHostFile(device.scratch() / c.linkedFiles / "mine.txt"), "x");
  }
}

INSTANTIATE_TEST_SUITE_P(, InitRootRows, ::testing::ValuesIn(kInitRootCases),
                         RowsNamedBy<&InitRootCase::label>());

// ---- a device root that names a file ----

struct RootFileCase {
  const char* label;
  // Placeholders replaced by paths to a state file and a document in the scratch area before the
  // command runs.
  std::vector<std::string> args;  // "STATE" and "DOC": a state file and a document beside
};

// One row per command, so every command, reading or writing, is shown to refuse a root that is a
// file.
const RootFileCase kRootFileCases[] = {
    {"init", {"init"}},
    {"init --force", {"init", "--force"}},
    {"load", {"load", "STATE"}},
    {"show", {"show"}},
    {"show --json", {"show", "--json"}},
    {"push", {"push", "DOC", "QRVall.cfg"}},
    {"run", {"run"}},
    {"run an export", {"run", "/e", "\\Temp\\out.xml"}},
    {"report", {"report"}},
    {"path", {"path", "\\Temp"}},
    {"check on the device", {"check", "DOC", "--device"}},
    {"plan on the device", {"plan", "DOC"}},
};

class RootFileRows : public ::testing::TestWithParam<RootFileCase> {};

TEST_P(RootFileRows, EveryCommandSaysTheRootIsAFile) {
  ScenarioDevice device;
  // Replaces the root with a plain file, then prepares the state and document files the rows may
  // name.
  std::filesystem::remove(device.root());
  writeHostFile(device.root(), "not a device\n");
  writeHostFile(device.scratch() / "state.json", "{}");
  writeHostFile(device.scratch() / "doc.xml", taskbarDocument(0));
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (arg == "STATE") arg = (device.scratch() / "state.json").string();
    if (arg == "DOC") arg = (device.scratch() / "doc.xml").string();
  }
  CommandResult result = device.run(args);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  // Each command must exit 1 with this exact message and no output, and must leave the file at the
  // root with its text unchanged.
  EXPECT_EQ(result.err, "qrvdevice: QRV_DEVICE_ROOT names a file, not a device folder: " +
                            device.root().string() + "\n");
  EXPECT_EQ(readHostFile(device.root()), "not a device\n");
}

INSTANTIATE_TEST_SUITE_P(, RootFileRows, ::testing::ValuesIn(kRootFileCases),
                         RowsNamedBy<&RootFileCase::label>());

}  // namespace
