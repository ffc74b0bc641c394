// The whole chain on a device: launcher, manager, plug-in and settings library together, seen
// only through what a person sees (the device's state, its files and the run's report).
#include "scenario_device.h"
#include "support/row_names.h"

using nlohmann::json;

namespace {

const char kStateA[] = R"({
  "settings": {"1": 0, "4": 1, "5": 1, "32": 0, "33": 0, "34": 1},
  "viewSettings": {"1": 0, "22": 0},
  "password": "alpha-1",
  "applications": [
    {"title": "Inventory", "executable": "\\Program Files\\Inv\\inv.exe", "arguments": "/k",
     "iconFile": "\\Program Files\\Inv\\inv.ico", "runAtStartup": 1, "startupDelay": 30},
    {"title": "Notes", "executable": "\\Windows\\notes.exe", "arguments": "", "iconFile": "",
     "runAtStartup": 0, "startupDelay": 0}
  ],
  "hotkeys": [
    {"keyCode": 181, "modifiers": 0, "action": 0, "data": 1,
     "application": "\\Program Files\\Inv\\inv.exe", "arguments": "/scan"}
  ],
  "errorPages": ["\\e\\400.htm", "\\e\\403.htm", "\\e\\404.htm", "\\e\\406.htm", "\\e\\410.htm",
                 "\\e\\500.htm", "\\e\\501.htm", "\\e\\gen.htm", "\\e\\busy.htm",
                 "\\e\\nosrv.htm", "\\e\\url.htm", "\\e\\cancel.htm", "\\e\\offline.htm"]
})";

const char kStateB[] = R"({
  "settings": {"1": 1, "4": 0, "5": 0, "32": 1, "33": 1, "34": 0},
  "viewSettings": {"1": 1, "22": 1},
  "password": "beta",
  "applications": [
    {"title": "One", "executable": "\\1.exe"}, {"title": "Two", "executable": "\\2.exe"},
    {"title": "Three", "executable": "\\3.exe"}, {"title": "Four", "executable": "\\4.exe"}
  ],
  "hotkeys": [
    {"keyCode": 183, "modifiers": 0, "action": 2, "data": 1, "application": "", "arguments": ""}
  ]
})";

// What an export shows of a device: the settings a document can carry.
json visible(const json& state) {
  return {state["password"], state["applications"], state["settings"]["1"],
          state["settings"]["4"], state["settings"]["5"], state["settings"]["32"],
          state["viewSettings"]["1"], state["viewSettings"]["22"], state["errorPages"]};
}

json hotkeyOn(const json& state, unsigned keyCode, unsigned modifiers) {
  for (const auto& hotkey : state["hotkeys"]) {
    if (hotkey["keyCode"] == keyCode && hotkey["modifiers"] == modifiers) return hotkey;
  }
  return nullptr;
}

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override { device.init(); }
  ScenarioDevice device;
};

// Pushes the kiosk example as the package file QRVall.cfg, then does a bare run with no arguments,
// which applies it; everything after is checked only on the resulting device state and the show
// output.
TEST_F(ChainTest, TheKioskExampleAppliedShowsOnTheDevice) {
  // The device's own file name is QRVall.cfg whatever the source file is called; the existence
  // check below looks for that name in the package folder.
  device.ok({"push", std::string(QRV_EXAMPLES_DIR) + "/kiosk.xml", "QRVall.cfg"});
  CommandResult run = device.ok({"run"});
  EXPECT_NE(run.out.find("0 error(s), 0 warning(s)"), std::string::npos) << run.out;
  // After a successful apply the package file is gone from the package folder, so it would not be
  // applied again on the next run.
  EXPECT_FALSE(device.exists("Program Files/Agent/Mirdak/QRVall.cfg"));

  json state = device.state();
  EXPECT_EQ(state["password"], "Kiosk-2026");
  EXPECT_EQ(state["settings"]["5"], 1);       // Enable QRV
  EXPECT_EQ(state["viewSettings"]["1"], 0);   // Show Taskbar
  EXPECT_EQ(state["settings"]["1"], 0);       // Taskbar Enabled
  EXPECT_EQ(state["settings"]["4"], 1);       // Enable Application Selector
  EXPECT_EQ(state["viewSettings"]["22"], 0);  // browser address bar
  // ASSERT rather than EXPECT: with fewer than three applications the test stops before index 2 is
  // read.
  ASSERT_EQ(state["applications"].size(), 3u);
  EXPECT_EQ(state["applications"][0]["title"], "Inventory");
  EXPECT_EQ(state["applications"][0]["executable"], "\\Program Files\\Inventory\\inventory.exe");
  EXPECT_EQ(state["applications"][0]["runAtStartup"], 1);
  EXPECT_EQ(state["applications"][0]["startupDelay"], 10);
  EXPECT_EQ(state["applications"][2]["title"], "Intranet");
  json f1 = hotkeyOn(state, 179, 0);
  ASSERT_FALSE(f1.is_null());
  EXPECT_EQ(f1["action"], 0);
  EXPECT_EQ(f1["application"], "\\Program Files\\Inventory\\inventory.exe");
  EXPECT_EQ(hotkeyOn(state, 180, 0)["action"], 4);  // F2: Application Switcher

  std::string summary = device.ok({"show"}).out;
  // The summary must never echo the password itself, only whether one is set.
  EXPECT_EQ(summary.find("Kiosk-2026"), std::string::npos);
  EXPECT_NE(summary.find("Administrator password: set"), std::string::npos);
}

// Round trip across two devices: A's export, imported over B's differing state, must leave B
// exporting a byte-identical document and showing the same visible settings.
TEST_F(ChainTest, AnExportImportedElsewhereGivesTheSameConfiguration) {
  ASSERT_EQ(device.load(kStateA).code, 0);
  device.ok({"run", "/e", "\\Temp\\a.xml"});
  std::string exportA = device.readFile("Temp/a.xml");
  json stateA = device.state();
  ASSERT_NE(exportA.find("61000"), std::string::npos);

  // The second device starts from kStateB, so a value that the import failed to carry would show
  // up as a difference against A.
  ScenarioDevice other;
  other.init();
  ASSERT_EQ(other.load(kStateB).code, 0);
  other.writeFile("Temp/a.xml", exportA);
  CommandResult import = other.ok({"run", "/i", "\\Temp\\a.xml"});
  EXPECT_EQ(reportTexts(other.report(), "errors"), std::vector<std::string>{}) << import.out;
  EXPECT_EQ(reportTexts(other.report(), "warnings"), std::vector<std::string>{}) << import.out;
  other.ok({"run", "/e", "\\Temp\\b.xml"});

  // Byte equality also covers ordering and formatting, not just the parsed values.
  EXPECT_EQ(other.readFile("Temp/b.xml"), exportA);
  json stateB = other.state();
  EXPECT_EQ(visible(stateB), visible(stateA));
  EXPECT_EQ(hotkeyOn(stateB, 181, 0)["application"], "\\Program Files\\Inv\\inv.exe");
  // The hotkey on 183 existed only on B; it stays in B's list with its action changed rather than
  // being removed, otherwise hotkeyOn would return null here.
  EXPECT_EQ(hotkeyOn(stateB, 183, 0)["action"], 6);  // F5 back to No Action
}

// The exported password must not appear as plain text or as plain hex of its bytes, yet importing
// that export must restore it exactly.
TEST_F(ChainTest, ThePasswordTravelsScrambledInEitherVersion) {
  ASSERT_EQ(device.load(R"({"password": "old-pw"})").code, 0);
  device.ok({"run", "/e", "\\Temp\\new.xml"});
  std::string exported = device.readFile("Temp/new.xml");
  ASSERT_NE(exported.find("PWD2"), std::string::npos);
  EXPECT_EQ(exported.find("old-pw"), std::string::npos);
  EXPECT_EQ(exported.find("6f6c642d7077"), std::string::npos);  // not merely binHex

  // Loading a different password first proves that the import, not the earlier state, sets
  // "old-pw".
  ASSERT_EQ(device.load(R"({"password": "other"})").code, 0);
  device.writeFile("Temp/new.xml", exported);
  device.ok({"run", "/i", "\\Temp\\new.xml"});
  EXPECT_EQ(device.state()["password"], "old-pw");

  // The older version carries the password in plain binHex.
  device.writeFile("Temp/old.xml",
                   configurationDocument("<PARAM NAME=\"Admin\" TYPE=\"NODE\"><PARAM "
                                         "NAME=\"Password\" TYPE=\"STRING\" id=\"61001\" "
                                         "MIMETYPE=\"binHex\" STRINGTYPE=\"PWD1\" "
                                         "VALUE=\"4F6C642d7077\"/></PARAM>",
                                         "1.0.0"));
  device.ok({"run", "/i", "\\Temp\\old.xml"});
  // The expected "Old-pw" differs from "old-pw", so this passing shows that the old document's
  // value was stored, not a leftover from the import above.
  EXPECT_EQ(device.state()["password"], "Old-pw");
}

// A plain VALUE is stored as written, including its space and capitals, and the run reports no
// errors or warnings.
TEST_F(ChainTest, AnAdministratorMayWriteThePasswordPlainly) {
  // An element without MIMETYPE and STRINGTYPE carries its value as it stands.
  device.writeFile("Temp/pw.xml",
                   configurationDocument("<PARAM NAME=\"Admin\" TYPE=\"NODE\"><PARAM "
                                         "NAME=\"Password\" TYPE=\"STRING\" id=\"61001\" "
                                         "VALUE=\"New-pass 1\"/></PARAM>"));
  CommandResult run = device.ok({"run", "/i", "\\Temp\\pw.xml"});
  EXPECT_NE(run.out.find("0 error(s), 0 warning(s)"), std::string::npos) << run.out;
  EXPECT_EQ(device.state()["password"], "New-pass 1");
}

// One row of the parameterised problem test: the document to import and how its run must be
// reported.
struct ProblemCase {
  const char* name;
  std::string document;
  // 0 means the problems are only warnings and the run still applies; 1 means the whole document
  // is rejected.
  std::size_t errors;
  // Substring looked for in the first warning; it is not checked when errors is nonzero, so those
  // rows leave it empty.
  const char* text;  // in an error or warning
};
// The first three rows and the version row apply with a single warning; "not XML" (no closing tag)
// and "no desktop component" are rejected with one error.
const ProblemCase kProblemCases[] = {
    {"password that is not binHex",
     configurationDocument("<PARAM NAME=\"Admin\" TYPE=\"NODE\"><PARAM NAME=\"Password\" "
                           "TYPE=\"STRING\" id=\"61001\" MIMETYPE=\"binHex\" "
                           "STRINGTYPE=\"PWD2\" VALUE=\"zz\"/></PARAM>"),
     0, "'Password' is not binHex and is not stored"},
    {"switch written as a text",
     configurationDocument("<PARAM NAME=\"Windows Desktop\" TYPE=\"NODE\"><PARAM "
                           "NAME=\"Taskbar\" TYPE=\"FRAME\"><PARAM NAME=\"Taskbar Enabled\" "
                           "TYPE=\"STRING\" id=\"61003\" VALUE=\"0\"/></PARAM></PARAM>"),
     0, "'Taskbar Enabled' has invalid type"},
    {"hotkey action that is not in the list",
     configurationDocument("<PARAM NAME=\"Hotkeys\" TYPE=\"COMPONENT\" id=\"61007\" "
                           "VERSION=\"1.0.0\"><PARAM NAME=\"F1\" TYPE=\"FRAME\" "
                           "id=\"62000\" VERSION=\"1.0.0\"><PARAM NAME=\"Action\" "
                           "TYPE=\"ENUM\" id=\"0\" VALUE=\"Fly Away\"><ENUM NAME=\"No "
                           "Action\" VALUE=\"6\"/></PARAM></PARAM></PARAM>"),
     0, "'Fly Away'"},
    {"not XML", "<PARAM NAME=\"Device Configuration\" TYPE=\"CONFIGURATION\">", 1, ""},
    {"no desktop component",
     "<PARAM NAME=\"Device Configuration\" TYPE=\"CONFIGURATION\">"
     "<PARAM NAME=\"Other\" TYPE=\"COMPONENT\" id=\"12345\"/></PARAM>",
     1, ""},
    {"a document of an unknown version",
     configurationDocument("<PARAM NAME=\"Admin\" TYPE=\"NODE\"><PARAM NAME=\"Enable QRV\" "
                           "TYPE=\"CHECK\" id=\"61009\" VALUE=\"1\"/></PARAM>",
                           "9.9.9"),
     0, "which has version label '9.9.9'"},
};

class ChainProblemRows : public ChainTest, public ::testing::WithParamInterface<ProblemCase> {};

// Each row starts from an empty state and checks the report, the run's output line and the report
// command against one another.
TEST_P(ChainProblemRows, ADocumentWithAProblemReportsIt) {
  const ProblemCase& c = GetParam();
  ASSERT_EQ(device.load("{}").code, 0);
  // Captured so a rejected document can be shown to have changed nothing visible.
  json before = device.state();
  device.writeFile("Temp/doc.cfg", c.document);
  CommandResult run = device.ok({"run", "/i", "\\Temp\\doc.cfg"});
  json report = device.report();
  std::vector<std::string> errors = reportTexts(report, "errors");
  std::vector<std::string> warnings = reportTexts(report, "warnings");
  EXPECT_EQ(errors.size(), c.errors) << run.out;
  if (c.errors == 0) {
    ASSERT_FALSE(warnings.empty()) << run.out;
    EXPECT_NE(warnings[0].find(c.text), std::string::npos) << warnings[0];
    // The run's output repeats the first warning after a fixed prefix naming the operation and the
    // document path.
    EXPECT_NE(run.out.find("WARNING applyConfiguration \\Temp\\doc.cfg: " + warnings[0]),
              std::string::npos)
        << run.out;
  } else {
    // Nothing was applied.
    EXPECT_EQ(visible(device.state()), visible(before));
    // "ERROR" is padded to the width of "WARNING"; only the prefix is checked, since the error
    // text varies by row.
    EXPECT_NE(run.out.find("ERROR   applyConfiguration \\Temp\\doc.cfg: "), std::string::npos)
        << run.out;
  }
  CommandResult report_ = device.ok({"report"});
  // The report command prints something exactly when the run recorded any error or warning.
  EXPECT_EQ(report_.out.empty(), errors.empty() && warnings.empty());
}

// The first argument, the instantiation prefix, is empty; row names come through RowsNamedBy from
// each case's name field.
INSTANTIATE_TEST_SUITE_P(, ChainProblemRows, ::testing::ValuesIn(kProblemCases),
                         RowsNamedBy<&ProblemCase::name>());

// With the selector setting on and its window open, applying a taskbar document sends that window
// exactly one message; with no such window, nothing is sent and the run still succeeds.
TEST_F(ChainTest, TheApplicationSelectorWindowIsToldWhenItStaysEnabled) {
  const char* withWindow = R"({"settings": {"4": 1}, "windows": [
      {"class": "Application Selector", "title": "Application Selector"}]})";
  ASSERT_EQ(device.load(withWindow).code, 0);
  device.writeFile("Temp/doc.cfg", taskbarDocument(0));
  device.ok({"run", "/i", "\\Temp\\doc.cfg"});
  json messages = device.state()["messages"];
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["class"], "Application Selector");
  EXPECT_EQ(messages[0]["message"], 1028);

  // Without the window nobody is told, and nothing fails.
  ASSERT_EQ(device.load(R"({"settings": {"4": 1}})").code, 0);
  device.writeFile("Temp/doc.cfg", taskbarDocument(0));
  device.ok({"run", "/i", "\\Temp\\doc.cfg"});
  EXPECT_EQ(device.state()["messages"], json::array());
}

// Runs two imports at the same time, 20 rounds, to catch one import writing back a stale copy of
// the settings over the other's change.
TEST_F(ChainTest, TwoImportsAtOnceKeepEachOthersChanges) {
  std::filesystem::path codes = device.scratch();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Both keys start at 1 and must end at 0; a lost update would leave one of them at 1.
    ASSERT_EQ(device.load(R"({"settings": {"1": 1, "32": 1}})").code, 0);
    device.writeFile("Temp/taskbar.cfg", taskbarDocument(0));
    device.writeFile("Temp/cookies.cfg", cookiesDocument(0));
    // Each import runs in its own background subshell, and its exit code goes to its own file,
    // because std::system only reports the status of the final wait.
    std::string both =
        "(" + device.commandText({"run", "/i", "\\Temp\\taskbar.cfg"}) + " >/dev/null 2>&1; echo $? >" +
        shellQuoted((codes / "a.code").string()) + ") & (" +
        device.commandText({"run", "/i", "\\Temp\\cookies.cfg"}) + " >/dev/null 2>&1; echo $? >" +
        shellQuoted((codes / "b.code").string()) + ") & wait";
    // Zero here only shows the shell ran; the imports' own results are checked from the code files
    // below.
    ASSERT_EQ(std::system(both.c_str()), 0);
    EXPECT_EQ(readHostFile(codes / "a.code"), "0\n");
    EXPECT_EQ(readHostFile(codes / "b.code"), "0\n");
    json state = device.state();
    EXPECT_EQ(state["settings"]["1"], 0);
    EXPECT_EQ(state["settings"]["32"], 0);
    EXPECT_FALSE(device.exists("Temp/taskbar.cfg"));
    EXPECT_FALSE(device.exists("Temp/cookies.cfg"));
    // Stops after the first failing round, so a single fault is not reported 20 times.
    if (HasFailure()) break;
  }
}

}  // namespace
