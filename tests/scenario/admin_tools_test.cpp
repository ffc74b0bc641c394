// The administrator's tools around the pre-flight: check and plan on good documents, the plan
// leaving the device as it was, help and wrong use, what run says it did, the password encoder,
// the schema reference, and the README's sessions, which must show what the tools really say.
#include <map>

#include "scenario_device.h"
#include "support/row_names.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Commands run with runIn from this folder reach the examples and the README by the relative paths
// the expected texts show.
const std::string kSourceDir = QRV_SOURCE_DIR;

// A busy device state: some settings and a view setting, a six-character password, one application
// with startup values, and three hotkeys. Exports and plans of it carry more than defaults.
const char kBusyState[] = R"({
  "settings": {"1": 0, "4": 1, "5": 1},
  "viewSettings": {"1": 0},
  "password": "s3cret",
  "applications": [
    {"title": "Scanner", "executable": "\\Program Files\\Scan\\scan.exe", "arguments": "-k",
     "iconFile": "\\Windows\\scan.ico", "runAtStartup": 1, "startupDelay": 5}
  ],
  "hotkeys": [
    {"keyCode": 181, "modifiers": 0, "action": 0, "data": 1, "application": "\\Windows\\calc.exe",
     "arguments": "/x"},
    {"keyCode": 122, "modifiers": 2, "action": 3, "data": 0, "application": "", "arguments": ""},
    {"keyCode": 65, "modifiers": 2, "action": 2, "data": 0, "application": "", "arguments": ""}
  ]
})";

// Parses a command's --json output with exceptions off. A parse failure yields a discarded value,
// which is not an array, so the check fails and prints both streams while the test carries on.
json findingsOf(const CommandResult& result) {
  json findings = json::parse(result.out, nullptr, false);
  EXPECT_TRUE(findings.is_array()) << result.out << result.err;
  return findings;
}

// Keeps the message of each finding whose severity is error; warnings pass.
std::vector<std::string> errorsOf(const json& findings) {
  std::vector<std::string> errors;
  for (const auto& f : findings) {
    if (f["severity"] == "error") errors.push_back(f["message"]);
  }
  return errors;
}

TEST(AdminTools, ExamplesAndExportsCheckWithoutErrors) {
  ScenarioDevice device;
  device.init();
  // directory_iterator does not descend, so the mistakes subfolder is not checked here. Only files
  // ending in .xml are taken, and they may carry warnings.
  for (const auto& entry : fs::directory_iterator(QRV_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    CommandResult result = device.run({"check", entry.path().string(), "--json"});
    EXPECT_EQ(result.code, 0) << result.out;
    EXPECT_EQ(errorsOf(findingsOf(result)), std::vector<std::string>{});
  }
  // Each state is loaded, exported on the device and checked with --device. An export must give no
  // findings at all, warnings included.
  for (const char* state : {"{}", kBusyState}) {
    SCOPED_TRACE(state);
    ASSERT_EQ(device.load(state).code, 0);
    device.ok({"run", "/e", "\\Temp\\export.xml"});
    CommandResult result =
        device.run({"check", device.file("Temp/export.xml").string(), "--device", "--json"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(findingsOf(result), json::array()) << result.out;
  }
}

TEST(AdminTools, APlanOfADevicesOwnExportChangesNothing) {
  ScenarioDevice device;
  device.init();
  for (const char* state : {"{}", kBusyState}) {
    SCOPED_TRACE(state);
    ASSERT_EQ(device.load(state).code, 0);
    device.ok({"run", "/e", "\\Temp\\export.xml"});
    // A plan of the device's own export must report no changes. The second check rules out any
    // line that starts with ~.
    CommandResult plan = device.ok({"plan", device.file("Temp/export.xml").string()});
    EXPECT_NE(plan.out.find("plan: no changes, 0 error(s), 0 warning(s)"), std::string::npos)
        << plan.out;
    EXPECT_EQ(plan.out.find("\n~"), std::string::npos) << plan.out;
  }
}

TEST(AdminTools, APlanLeavesTheDeviceByteForByteAsItWas) {
  ScenarioDevice device;
  device.init();
  ASSERT_EQ(device.load(kBusyState).code, 0);
  // The push leaves a QRVall.cfg package in place, so the snapshot holds a package waiting for the
  // launcher as well.
  device.ok({"push", std::string(QRV_EXAMPLES_DIR) + "/kiosk.xml", "QRVall.cfg"});
  // Every file under the device root is captured before the plans and compared after them.
  std::map<std::string, std::string> before = snapshotOf(device.root());

  for (const char* example : {"kiosk.xml", "mistakes/five-mistakes.xml"}) {
    CommandResult plan = device.ok({"plan", std::string(QRV_EXAMPLES_DIR) + "/" + example});
    // Both plans must find changes, so a plan that did nothing cannot pass for one that left the
    // device alone.
    EXPECT_NE(plan.out.find("change(s)"), std::string::npos) << plan.out;
  }
  EXPECT_EQ(snapshotOf(device.root()), before);
}

TEST(AdminTools, APlanFromAStateNeedsNoDevice) {
  ScenarioDevice nowhere;  // no device is created
  fs::path state = nowhere.scratch() / "busy.json";
  writeHostFile(state, kBusyState);
  // --state takes the device state from the host file instead of from a device.
  CommandResult plan = nowhere.run(
      {"plan", std::string(QRV_EXAMPLES_DIR) + "/kiosk.xml", "--state", state.string(), "--json"});
  ASSERT_EQ(plan.code, 0) << plan.err;
  json out = json::parse(plan.out);
  // The plan says whether a password is set and how long it is, never its text.
  EXPECT_EQ(out["before"]["password"], json({{"set", true}, {"length", 6}}));
  EXPECT_EQ(out["after"]["password"], json({{"set", true}, {"length", 10}}));
  EXPECT_EQ(plan.out.find("s3cret"), std::string::npos);
  EXPECT_EQ(plan.out.find("Kiosk-2026"), std::string::npos);
  EXPECT_EQ(out["after"]["applications"].size(), 3u);
  // No files or state folder under the root shows that the plan made no device.
  EXPECT_FALSE(fs::exists(nowhere.root() / "files"));
  EXPECT_FALSE(fs::exists(nowhere.root() / "state"));

  // Without a state, a plan needs the device.
  CommandResult missing = nowhere.run({"plan", std::string(QRV_EXAMPLES_DIR) + "/kiosk.xml"});
  // Exit code 1 here, where wrong use elsewhere gives 2.
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no device"), std::string::npos) << missing.err;
}

TEST(AdminTools, TheMistakesExampleChecksAsItsExpectedOutputSays) {
  ScenarioDevice device;
  // Run in the source folder so the document is named by the relative path the expected text
  // holds. Exit 1 follows from the errors the check reports.
  CommandResult check = device.runIn(kSourceDir, {"check", "examples/mistakes/five-mistakes.xml"});
  EXPECT_EQ(check.code, 1);
  // The whole standard output must match the stored text byte for byte.
  EXPECT_EQ(check.out, readHostFile(kSourceDir + "/examples/mistakes/five-mistakes.check.txt"));
}

// The words of a "$ qrvdevice ..." line, single quotes taken as a shell takes them.
std::vector<std::string> shellWords(const std::string& line) {
  // For check 'my file.xml' --json the words are check, my file.xml and --json.
  std::vector<std::string> words;
  std::string word;
  // inWord marks that a word has begun even while it is still empty, so '' yields an empty word.
  // quoted holds between a pair of single quotes.
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (quoted) {
      if (c == '\'')
        quoted = false;
      else
        word += c;
    } else if (c == '\'') {
      // A quote opens a stretch that joins the word around it, so a'b c' gives the single word "ab
      // c".
      quoted = inWord = true;
    } else if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // The last word has no space after it.
  if (inWord) words.push_back(word);
  return words;
}

// Each ```console block of the README whose lines start with "$ qrvdevice" is a session on a
// new device, run in the source folder: every command's output must be the lines below it.
TEST(AdminTools, TheReadmeSessionsShowWhatTheToolsSay) {
  std::istringstream readme(readHostFile(kSourceDir + "/README.md"));
  std::vector<std::vector<std::pair<std::string, std::string>>> sessions;
  bool inBlock = false;
  // A block opens on a line that is exactly ```console and closes on a bare ```. Each block
  // becomes a session, even one with no commands.
  for (std::string line; std::getline(readme, line);) {
    if (!inBlock && line == "```console") {
      inBlock = true;
      sessions.emplace_back();
    } else if (inBlock && line == "```") {
      inBlock = false;
    } else if (inBlock && line.rfind("$ qrvdevice ", 0) == 0) {
      sessions.back().emplace_back(line.substr(12), "");
    } else if (inBlock && !sessions.back().empty()) {
      sessions.back().back().second += line + "\n";
    }
  }
  std::size_t commands = 0;
  for (const auto& session : sessions) {
    // Each session gets a new, initialised device, so commands in one block build on each other
    // but not on other blocks.
    ScenarioDevice device;
    device.init();
    for (const auto& [command, expected] : session) {
      SCOPED_TRACE(command);
      CommandResult result = device.runIn(kSourceDir, shellWords(command));
      EXPECT_EQ(result.out, expected) << result.err;
      ++commands;
    }
  }
  EXPECT_GE(commands, 6u);  // check, plan, push and run of the workflow, and the schema
}

// A help or wrong-use row: the command line, the expected exit code, and a text each stream must
// contain.
struct HelpCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  const char* out;  // expected in standard output
  const char* err;  // expected in standard error
};
// Help exits 0 and wrong use exits 2. An empty expected text is found in any output, so it leaves
// that stream unchecked. The version row ends in a newline, so nothing may follow the version. The
// frobnicate row that ends in a newline rules out a did-you-mean hint.
const HelpCase kHelpCases[] = {
    {"double-dash help", {"--help"}, 0, "check FILE", ""},
    {"dash h", {"-h"}, 0, "encode-password [TEXT | -]", ""},
    {"help", {"help"}, 0, "plan FILE", ""},
    {"help run", {"help", "run"}, 0, "usage: qrvdevice run [--strict]", ""},
    {"push help", {"push", "--help"}, 0, "usage: qrvdevice push FILE [NAME]", ""},
    {"run help", {"run", "--help"}, 0, "QRVall.cfg", ""},
    {"check h", {"check", "-h"}, 0, "FILE:LINE:COLUMN", ""},
    {"plan with a file and help", {"plan", "x.xml", "--help"}, 0, "usage: qrvdevice plan", ""},
    {"help of an unknown command", {"help", "frobnicate"}, 2, "", "there is no command 'frobnicate'"},
    {"unknown command", {"frobnicate"}, 2, "", "qrvdevice --help"},
    {"unknown option of push", {"push", "--force", "x"}, 2, "", "unknown option '--force' for push"},
    {"unknown option of run", {"run", "--frob"}, 2, "", "go after --"},
    {"check without a file", {"check"}, 2, "", "help check"},
    {"state without a value", {"check", "a.xml", "--state"}, 2, "", "--state needs a value"},
    {"state and device",
     {"check", "a.xml", "--state", "s.json", "--device"},
     2,
     "",
     "takes one of --state, --device and --fleet"},
    {"state given twice", {"plan", "a.xml", "--state", "s.json", "--state", "t.json"}, 2, "",
     "--state is given twice"},
    {"a folder as the state file", {"plan", "a.xml", "--state", "."}, 2, "",
     ". is a folder; a state file is expected"},
    {"a file as the fleet", {"check", "a.xml", "--fleet", "a.xml"}, 2, "",
     "--fleet takes a folder of device files"},
    {"unknown schema version", {"schema", "--version", "9.9"}, 2, "", "no schema version '9.9'"},
    {"schema as JSON and as a grammar",
     {"schema", "--json", "--relaxng"},
     2,
     "",
     "schema takes --json or --relaxng, not both"},
    {"schema help", {"schema", "--help"}, 0, "--relaxng", ""},
    {"version", {"--version"}, 0, "qrvdevice " QRV_PROJECT_VERSION "\n", ""},
    {"overview names the version", {"--help"}, 0, "qrvdevice --version", ""},
    {"command near none", {"frobnicate"}, 2, "", "there is no command 'frobnicate'\n"},
    {"mistyped command", {"chek"}, 2, "", "there is no command 'chek' (did you mean 'check'?)"},
    {"command in capitals", {"Plan", "a.xml"}, 2, "", "(did you mean 'plan'?)"},
    {"help of a mistyped command", {"help", "shwo"}, 2, "", "(did you mean 'show'?)"},
    {"unreadable file", {"check", "/nonexistent/a.xml"}, 2, "", "cannot read /nonexistent/a.xml"},
};

class AdminToolsHelpRows : public ::testing::TestWithParam<HelpCase> {};

TEST_P(AdminToolsHelpRows, HelpAndWrongUse) {
  const HelpCase& c = GetParam();
  // These runs are made with no device created.
  ScenarioDevice device;
  SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
  CommandResult result = device.run(c.args);
  EXPECT_EQ(result.code, c.code) << result.err;
  EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(, AdminToolsHelpRows, ::testing::ValuesIn(kHelpCases),
                         RowsNamedBy<&HelpCase::name>());

TEST(AdminTools, EveryCommandHasItsHelp) {
  // Each command asked for --help must exit 0 and print a usage line naming it and the word
  // Example.
  ScenarioDevice device;
  // Every command has its help.
  for (const char* command : {"init", "load", "show", "push", "run", "report", "path", "check",
                              "plan", "schema", "encode-password", "help"}) {
    CommandResult result = device.run({command, "--help"});
    EXPECT_EQ(result.code, 0) << command;
    EXPECT_NE(result.out.find(std::string("usage: qrvdevice ") + command), std::string::npos)
        << command;
    EXPECT_NE(result.out.find("Example"), std::string::npos) << command;
  }
}

// A launcher run: the package files put in place first, the qrvdevice arguments, and lines to find
// in the output, in any order.
struct RunCase {
  const char* name;
  std::vector<std::string> delivered;  // package files
  std::vector<std::string> args;
  std::vector<std::string> said;  // lines expected in the output
};
// The device folder the expected lines name for package files. It ends in a backslash, so file
// names join on directly.
const std::string kPackageFolder = "\\Program Files\\Agent\\Mirdak\\";
// QRVall.xml is left alone with a hint, and with no package found the run exports the
// configuration instead. Of three delivered files, two are applied in one run and the third waits.
// --line passes one raw command line whose double-quoted path holds a space.
const RunCase kRunCases[] = {
    {"a misnamed package file",
     {"QRVall.xml"},
     {"run"},
     {"left alone: " + kPackageFolder +
          "QRVall.xml is no name the launcher looks for (did you mean QRVall.cfg?)",
      "no package file found: the current configuration was exported to "
      "\\Temp\\CVConfiguration.xml instead"}},
    {"a general and two family files",
     {"QRVall.cfg", "PIKall.cfg", "TORVAall.cfg"},
     {"run"},
     {"applied " + kPackageFolder + "QRVall.cfg and deleted it",
      "applied " + kPackageFolder + "PIKall.cfg and deleted it",
      "waiting for a later run: " + kPackageFolder + "TORVAall.cfg"}},
    {"an import path that names nothing",
     {},
     {"run", "/i", "\\Temp\\absent.xml"},
     {"/i \\Temp\\absent.xml: the file names nothing; nothing was applied"}},
    {"an export",
     {},
     {"run", "--", "/e", "\\Temp\\out.xml"},
     {"exported the current configuration to \\Temp\\out.xml (on the host: "}},
    {"a raw line",
     {},
     {"run", "--line", "/export \"\\Temp\\my out.xml\""},
     {"exported the current configuration to \\Temp\\my out.xml"}},
    {"an option the launcher does not know",
     {},
     {"run", "/x"},
     {"the launcher does nothing with '/x'"}},
};

class AdminToolsRunRows : public ::testing::TestWithParam<RunCase> {};

TEST_P(AdminToolsRunRows, RunSaysWhatTheLauncherDid) {
  const RunCase& c = GetParam();
  ScenarioDevice device;
  device.init();
  // Every delivered file gets the same taskbar document, so only the names decide what the run
  // does.
  for (const std::string& name : c.delivered) {
    device.writeFile("Program Files/Agent/Mirdak/" + name, taskbarDocument(0));
  }
  CommandResult result = device.ok(c.args);
  for (const std::string& line : c.said)
    EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(, AdminToolsRunRows, ::testing::ValuesIn(kRunCases),
                         RowsNamedBy<&RunCase::name>());

TEST(AdminTools, StrictRunsFailOnAReportedError) {
  ScenarioDevice device;
  device.init();
  device.writeFile("Temp/broken.xml", "<PARAM");
  device.writeFile("Temp/good.xml", taskbarDocument(0));
  EXPECT_EQ(device.run({"run", "/i", "\\Temp\\good.xml"}).code, 0);
  // An import that applies deletes its file, so good.xml is written again before the strict run.
  device.writeFile("Temp/good.xml", taskbarDocument(0));
  EXPECT_EQ(device.run({"run", "--strict", "/i", "\\Temp\\good.xml"}).code, 0);  // applied cleanly
  // Without --strict a reported error still exits 0.
  EXPECT_EQ(device.run({"run", "/i", "\\Temp\\broken.xml"}).code, 0);
  // The previous run deleted broken.xml, so it is written again.
  device.writeFile("Temp/broken.xml", "<PARAM");
  CommandResult strict = device.run({"run", "--strict", "/i", "\\Temp\\broken.xml"});
  // With --strict the same error gives exit 1. Standard output still says the file was applied
  // with 1 error and deleted, and standard error marks the failure as due to --strict.
  EXPECT_EQ(strict.code, 1);
  EXPECT_NE(strict.out.find("applied \\Temp\\broken.xml with 1 error(s) and deleted it"),
            std::string::npos)
      << strict.out;
  EXPECT_NE(strict.err.find("(--strict)"), std::string::npos) << strict.err;
}

// What --strict counts as a failure besides a reported error: the command line asked for
// something that the run did not do. Without --strict the same runs exit with 0.
struct StrictCase {
  const char* name;
  std::vector<std::string> args;  // for the launcher; \Temp\doc.xml is there before each run
  int strictCode;
  std::string said;  // the line of the account, which --strict repeats on standard error
};
// The over-long path is \Temp\, 300 letters and .xml, 310 characters against the 255 the launcher
// takes. Rows with strictCode 0 exit 0 either way, the package run that finds no file and exports
// instead among them.
const StrictCase kStrictCases[] = {
    {"an import that applies", {"/i", "\\Temp\\doc.xml"}, 0,
     "applied \\Temp\\doc.xml and deleted it"},
    {"an import without a path", {"/i"}, 1, "/i names no file: nothing was applied"},
    {"an import of a file that is not there", {"/import", "\\Temp\\gone.xml"}, 1,
     "/import \\Temp\\gone.xml: the file names nothing; nothing was applied"},
    {"an import path longer than the launcher takes",
     {"/i", "\\Temp\\" + std::string(300, 'd') + ".xml"}, 1,
     "/i: the path is longer than the 255 characters the launcher takes: nothing was applied"},
    {"an export", {"/E", "\\Temp\\out.xml"}, 0,
     "exported the current configuration to \\Temp\\out.xml"},
    {"an export without a path", {"/export"}, 1, "/export names no file: nothing was exported"},
    {"an export whose file cannot be written", {"/e", "\\No Folder\\out.xml"}, 1,
     "/e \\No Folder\\out.xml: no export was written"},
    {"a word that is no option of the launcher", {"/x", "\\Temp\\doc.xml"}, 1,
     "the launcher does nothing with '/x': it takes /i (or /import) or /e (or /export) and a "
     "path"},
    {"a package run that finds no file", {}, 0,
     "no package file found: the current configuration was exported to "
     "\\Temp\\CVConfiguration.xml instead"},
};

class StrictRunRows : public ::testing::TestWithParam<StrictCase> {};

TEST_P(StrictRunRows, StrictFailsWhenTheRunDidNotDoWhatWasAsked) {
  const StrictCase& c = GetParam();
  ScenarioDevice device;
  device.init();
  // Both modes run on the same device, plain first, and must print the same account line.
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "--strict" : "without --strict");
    // doc.xml is written anew on each pass, since an import that applies deletes it.
    device.writeFile("Temp/doc.xml", taskbarDocument(0));
    std::vector<std::string> args = {"run"};
    if (strict) args.push_back("--strict");
    // -- hands every following word to the launcher, so /i or /e are not read as options of run.
    // With no words after it, the run looks for package files.
    args.push_back("--");
    args.insert(args.end(), c.args.begin(), c.args.end());
    CommandResult result = device.run(args);
    EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
    // Standard error stays empty unless --strict turns an unfulfilled request into a failure. It
    // then carries the account line once, prefixed and marked.
    if (!strict || c.strictCode == 0) {
      EXPECT_EQ(result.code, 0) << result.err;
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.code, c.strictCode);
      EXPECT_EQ(result.err, "qrvdevice: " + c.said + " (--strict)\n");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, StrictRunRows, ::testing::ValuesIn(kStrictCases),
                         RowsNamedBy<&StrictCase::name>());

TEST(AdminTools, EncodedPasswordsAreWhatTheDeviceStores) {
  for (const char* version : {"1.0.1", "1.0.0"}) {
    // A control character too: the device stores it, and binHex carries it.
    for (const char* text : {"Kiosk-2026", "caf\xC3\xA9 & <b>", "", "a\x0b" "b\x7f"}) {
      SCOPED_TRACE(std::string(version) + " " + text);
      ScenarioDevice device;
      device.init();
      // A password is set first, so encoding the empty text must visibly clear it.
      ASSERT_EQ(device.load(R"({"password": "before"})").code, 0);
      CommandResult encoded = device.ok({"encode-password", text, "--version", version});
      // version[4] is the last digit: 1.0.1 expects PWD2 and 1.0.0 expects PWD1.
      EXPECT_NE(
          encoded.out.find(std::string("STRINGTYPE=\"") + (version[4] == '1' ? "PWD2" : "PWD1")),
          std::string::npos)
          << encoded.out;
      // The encoder prints one element and a newline; dropping the last character leaves the
      // element to embed.
      std::string element = encoded.out.substr(0, encoded.out.size() - 1);
      std::string document = configurationDocument(
          "<PARAM NAME=\"Admin\" TYPE=\"NODE\">" + element + "</PARAM>", version);
      device.writeFile("Temp/p.xml", document);
      // The same document goes on the device for the import and on the host for check, which reads
      // host paths.
      writeHostFile(device.scratch() / "p.xml", document);
      EXPECT_EQ(device.run({"check", (device.scratch() / "p.xml").string()}).code, 0);
      device.ok({"run", "/i", "\\Temp\\p.xml"});
      // After the import the stored password equals the text, markup and control characters
      // included.
      EXPECT_EQ(device.state()["password"], text);
    }
  }
  ScenarioDevice device;
  // The encoder refuses these texts: exit 1 with nothing on standard output. The second text is
  // 260 characters, one more than the capacity of 259 the schema test expects for parameter 61001.
  for (const std::string& text :
       {std::string("\xD0\x96"), std::string(260, 'p')}) {
    CommandResult refused = device.run({"encode-password", text});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
  }
}

TEST(AdminTools, TheSchemaReferenceHoldsEveryParameter) {
  ScenarioDevice device;
  for (const char* version : {"1.0.1", "1.0.0"}) {
    SCOPED_TRACE(version);
    json schema = json::parse(device.ok({"schema", "--version", version, "--json"}).out);
    EXPECT_EQ(schema["component"]["version"], version);
    // Groups parameter ids under the table each entry names, in the order the schema lists them.
    // Entries without an id are skipped.
    std::map<std::string, std::vector<int>> ids;
    for (const auto& p : schema["parameters"]) {
      if (!p["id"].is_null()) ids[p["table"]].push_back(p["id"]);
      // The secrets test below gives the Password PARAM this id.
      if (p["id"] == 61001) {
        EXPECT_EQ(p["attributes"]["STRINGTYPE"], version[4] == '1' ? "PWD2" : "PWD1");
        EXPECT_EQ(p["capacity"], 259);
      }
      if (p["table"] == "application frame" && p["id"] == 0) {
        EXPECT_EQ(p["capacity"], 254);
      }
      if (p["table"] == "application frame" && p["id"] == 5) {
        // Entry 5 takes whole numbers from 0 to 120.
        EXPECT_EQ(p["range"], json({{"min", 0}, {"max", 120}, {"step", 1}}));
      }
      if (p["table"] == "hotkey frame" && p["id"] == 0) {
        EXPECT_EQ(p["items"].size(), 11u);
      }
    }
    EXPECT_EQ(ids["component"].size(), 29u);  // 27 parameters and the two lists
    // Comparing whole vectors also fixes the order, 0 through 5 and 0 through 4.
    EXPECT_EQ(ids["application frame"], (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ids["hotkey frame"], (std::vector<int>{0, 1, 2, 3, 4}));
  }
}

// ---- many documents at once ----

TEST(AdminTools, ManyDocumentsAreCheckedAndPlannedAtOnce) {
  ScenarioDevice device;
  device.init();
  const std::string examples = QRV_EXAMPLES_DIR;
  // A folder's .xml and .cfg files, and a file beside it: one summary for all.
  CommandResult clean = device.run({"check", examples, examples + "/kiosk.xml"});
  EXPECT_EQ(clean.code, 0) << clean.out << clean.err;
  EXPECT_NE(clean.out.find("fresh-device-export.xml: 0 error(s)"), std::string::npos) << clean.out;
  EXPECT_NE(clean.out.find("check: 3 document(s), 0 error(s)"), std::string::npos) << clean.out;
  // One document with an error makes the whole check fail.
  CommandResult mixed = device.run({"check", examples + "/kiosk.xml", examples + "/mistakes"});
  // Exit 1 once any document has an error, and the summary totals the errors over all documents.
  EXPECT_EQ(mixed.code, 1);
  EXPECT_NE(mixed.out.find("check: 2 document(s), 5 error(s)"), std::string::npos) << mixed.out;
  // A plan of the same documents still exits 0 and sums 0 error(s).
  CommandResult plans = device.run({"plan", examples + "/kiosk.xml", examples + "/mistakes"});
  EXPECT_EQ(plans.code, 0) << plans.err;
  EXPECT_NE(plans.out.find("plan: 2 document(s), 0 error(s)"), std::string::npos) << plans.out;

  // "-" reads the document from standard input.
  const std::string out = (device.scratch() / "stdin.out").string();
  // check - runs through a shell, so standard input can come from the mistakes document and
  // standard output can go to a file.
  const std::string command = device.commandText({"check", "-"}) + " < " +
                              shellQuoted(examples + "/mistakes/five-mistakes.xml") + " > " +
                              shellQuoted(out);
  // A nonzero status from system shows the check failed on the document's errors.
  EXPECT_NE(std::system(command.c_str()), 0);
  // Findings of a document read from standard input name it -, followed by line and column.
  EXPECT_NE(readHostFile(out).find("-:28:60: error: 'off' switches Show Taskbar ON"),
            std::string::npos)
      << readHostFile(out);
  // A folder without documents is a wrong use.
  EXPECT_EQ(device.run({"check", (device.root() / "state").string()}).code, 2);
}

// ---- secrets ----

// A password in each form a document may carry it, and the texts that must show nowhere: the
// password, and what the device stores when it reads the digits as they stand.
struct SecretCase {
  const char* label;
  // Attributes placed on the Password PARAM after its id, VALUE among them.
  std::string attributes;
  // Texts that no command's output may contain.
  std::vector<std::string> secrets;
};

const char kSecret[] = "Zq7-Secret-Xw";

// Two lowercase hex digits per byte, high half first: "Zq" gives 5a71.
std::string hexOf(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) out += std::string(1, digits[c >> 4]) + digits[c & 15];
  return out;
}

// Only the lower-case row lists the hex text among its secrets. The "not binHex" row marks a value
// that is not hex, and the "too long" row runs 300 characters past the password.
const SecretCase kSecretCases[] = {
    {"plain text", std::string("VALUE=\"") + kSecret + "\"", {kSecret}},
    {"binHex without scrambling under PWD2",
     "MIMETYPE=\"binHex\" STRINGTYPE=\"PWD2\" VALUE=\"" + hexOf(kSecret) + "\"", {kSecret}},
    {"marks in lower case", "MIMETYPE=\"binhex\" STRINGTYPE=\"pwd2\" VALUE=\"" + hexOf(kSecret) + "\"",
     {kSecret, hexOf(kSecret)}},
    {"not binHex", std::string("MIMETYPE=\"binHex\" VALUE=\"") + kSecret + "\"", {kSecret}},
    {"too long", "VALUE=\"" + std::string(kSecret) + std::string(300, 'x') + "\"", {kSecret}},
};

class SecretRows : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretRows, NoOutputShowsThePassword) {
  const SecretCase& c = GetParam();
  ScenarioDevice device;
  device.init();
  const fs::path file = device.scratch() / "secret.xml";
  // The Password PARAM sits in an Admin node with id 61001 and the row's attributes.
  writeHostFile(file, configurationDocument("<PARAM NAME=\"Admin\" TYPE=\"NODE\"><PARAM NAME="
                                            "\"Password\" TYPE=\"STRING\" id=\"61001\" " +
                                            c.attributes + "/></PARAM>"));
  std::string outputs;
  // Order matters: push puts the document in place as QRVall.cfg, run applies it, and report and
  // show then see the applied state.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"check", file.string()},
                                             {"check", file.string(), "--json"},
                                             {"check", file.string(), "--device"},
                                             {"plan", file.string()},
                                             {"plan", file.string(), "--json"},
                                             {"push", file.string(), "QRVall.cfg"},
                                             {"run"},
                                             {"report"},
                                             {"show"}}) {
    CommandResult result = device.run(args);
    // Both streams of every command are pooled, so one search covers them all.
    outputs += result.out + result.err;
  }
  EXPECT_NE(outputs.find("Password"), std::string::npos);  // the outputs speak of it
  for (const std::string& secret : c.secrets) {
    EXPECT_EQ(outputs.find(secret), std::string::npos) << outputs;
  }
}

INSTANTIATE_TEST_SUITE_P(, SecretRows, ::testing::ValuesIn(kSecretCases),
                         RowsNamedBy<&SecretCase::label>());

}  // namespace
