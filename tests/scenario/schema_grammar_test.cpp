// The grammar that `qrvdevice schema --relaxng` writes, as an XML editor would use it (here
// xmllint): it accepts what the device itself writes, the examples and the exports of a new and
// of a busy device, and refuses the mistakes an administrator makes while typing. Each mistake
// is one edit of a document that the grammar accepts, so the edit is what it refuses.
#include <sys/wait.h>

#include <map>
#include <memory>

#include "scenario_device.h"
#include "support/row_names.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Where a row's document comes from.
enum class Source {
  FreshDeviceExample,  // examples/fresh-device-export.xml
  KioskExample,        // examples/kiosk.xml
  MistakesExample,     // examples/mistakes/five-mistakes.xml
  NewDeviceExport,     // Tolvex /e of a new device
  BusyDeviceExport,    // Tolvex /e of a device with every list full and the filters off
  BusyDeviceExport100  // the same written in schema version 1.0.0
};

// A device whose lists are full and whose texts reach their capacities: 20 applications, the
// built-in hotkeys and 40 more with every kind of key, action and modifier, its own error pages,
// a password, and the filters switched off, so that the export shows every entry.
json busyState() {
  json applications = json::array();
  for (int k = 0; k < 20; ++k) {
    applications.push_back(
        {{"title",
          k == 0 ? std::string(254, 'T') : "App & <" + std::to_string(k) + "> \"\xC3\xA9\""},
         {"executable", "\\Program Files\\App" + std::to_string(k) + "\\run.exe"},
         {"arguments", k % 2 ? "/k" : ""},
         {"iconFile", k % 3 ? "" : "\\Windows\\app.ico"},
         {"runAtStartup", k % 2},
         {"startupDelay", k * 6}});
  }
  const int actions[] = {0, 1, 2, 3, 4, 6, 14, 16, 17, 18, 19};
  json hotkeys = json::array();
  for (int k = 0; k < 40; ++k) {
    const int keyCode = k < 26 ? 65 + k : k < 36 ? 48 + (k - 26) : 122 + (k - 36);
    hotkeys.push_back({{"keyCode", keyCode},
                       {"modifiers", k % 4},
                       {"action", actions[k % 11]},
                       {"data", 0},
                       {"application", actions[k % 11] == 0 ? "\\Windows\\calc.exe" : ""},
                       {"arguments", ""}});
  }
  json pages = json::array();
  for (int k = 0; k < 13; ++k)
    pages.push_back(k == 0 ? std::string(259, 'p') : "\\Windows\\Pages\\" + std::to_string(k));
  return {{"password", "s3cret"},
          {"applications", applications},
          {"hotkeys", hotkeys},
          {"errorPages", pages},
          {"configFiltersOff", 1}};
}

// The grammars and documents of the rows, each made once, when a row first needs it.
class Documents {
 public:
  Documents() { device_.init(); }

  const fs::path& grammar(const std::string& version) {
    auto found = grammars_.find(version);
    if (found != grammars_.end()) return found->second;
    std::vector<std::string> args = {"schema", "--relaxng"};
    if (!version.empty()) args.insert(args.end(), {"--version", version});
    fs::path file = device_.scratch() / ("grammar" + version + ".rng");
    writeHostFile(file, device_.ok(args).out);
    return grammars_[version] = file;
  }

  std::string text(Source source) {
    const std::string examples = QRV_EXAMPLES_DIR;
    switch (source) {
      case Source::FreshDeviceExample:
        return readHostFile(examples + "/fresh-device-export.xml");
      case Source::KioskExample:
        return readHostFile(examples + "/kiosk.xml");
      case Source::MistakesExample:
        return readHostFile(examples + "/mistakes/five-mistakes.xml");
      case Source::NewDeviceExport:
        return exported("{}");
      case Source::BusyDeviceExport:
        return exported(busyState().dump());
      case Source::BusyDeviceExport100:
        return asVersion100(exported(busyState().dump()));
    }
    return std::string();
  }

  const ScenarioDevice& device() const { return device_; }

 private:
  std::string exported(const std::string& state) {
    EXPECT_EQ(device_.load(state).code, 0);
    CommandResult run = device_.ok({"run", "/e", "\\Temp\\export.xml"});
    EXPECT_NE(run.out.find("0 error(s), 0 warning(s)"), std::string::npos) << run.out;
    return device_.readFile("Temp/export.xml");
  }

  // The export as the component's older version writes it: its VERSION, and the password
  // element that the device's encoder writes for that version.
  std::string asVersion100(std::string text) {
    const std::string newest = "id=\"61000\" VERSION=\"1.0.1\"";
    std::size_t at = text.find(newest);
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos) return text;
    text.replace(at, newest.size(), "id=\"61000\" VERSION=\"1.0.0\"");
    std::string element = device_.ok({"encode-password", "s3cret", "--version", "1.0.0"}).out;
    element.pop_back();  // its line's end
    const std::size_t password = text.find("id=\"61001\"");
    const std::size_t begin = text.rfind('<', password);
    const std::size_t end = text.find("/>", password) + 2;
    text.replace(begin, end - begin, element);
    EXPECT_NE(text.find("STRINGTYPE=\"PWD1\""), std::string::npos) << element;
    return text;
  }

  ScenarioDevice device_;
  std::map<std::string, fs::path> grammars_;
};

Documents& documents() {
  static std::unique_ptr<Documents> made(new Documents());
  return *made;
}

struct Edit {
  std::string from, to;  // `from` stands in the document once
};

struct GrammarRow {
  const char* label;
  Source source;
  std::vector<Edit> edits;
  bool valid;
  std::string grammarVersion = "";  // "": the grammar of every version
};

const std::string kPassword =
    "<PARAM NAME=\"Password\" TYPE=\"STRING\" id=\"61001\" MIMETYPE=\"binHex\" "
    "STRINGTYPE=\"PWD2\" VALUE=\"ecc1c6d9c0819f9e9d86\" />";

// How a document names its grammar for an editor (the README shows it).
const std::string kModelInstruction =
    "<?xml-model href=\"qrvconfig.rng\" schematypens=\"http://relaxng.org/ns/structure/1.0\"?>";

const GrammarRow kGrammarRows[] = {
    // What the device writes, and what a person writes as the README shows it.
    {"fresh device example", Source::FreshDeviceExample, {}, true},
    {"kiosk example", Source::KioskExample, {}, true},
    {"new device export", Source::NewDeviceExport, {}, true},
    {"busy device export", Source::BusyDeviceExport, {}, true},
    {"busy device export in version 1.0.0", Source::BusyDeviceExport100, {}, true},
    {"version 1.0.0 against its own grammar", Source::BusyDeviceExport100, {}, true, "1.0.0"},
    {"component without VERSION", Source::KioskExample, {{" VERSION=\"1.0.1\"", ""}}, true},
    {"password as plain text",
     Source::KioskExample,
     {{kPassword, "<PARAM NAME=\"Password\" TYPE=\"STRING\" id=\"61001\" VALUE=\"New-pass 1\" />"}},
     true},
    {"with the editor's xml-model instruction",
     Source::KioskExample,
     {{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kModelInstruction + "\n"}},
     true},
    {"a frame with only its title",
     Source::KioskExample,
     {{"<PARAM NAME=\"Executable\" TYPE=\"STRING\" id=\"1\" VALUE=\"\\Windows\\scantest.exe\" />",
       ""}},
     true},

    // The mistakes an editor marks while they are typed.
    {"five mistakes example", Source::MistakesExample, {}, false},
    {"mistyped id", Source::KioskExample, {{"id=\"61003\"", "id=\"61030\""}}, false},
    {"switch written off",
     Source::KioskExample,
     {{"id=\"61002\" VALUE=\"0\"", "id=\"61002\" VALUE=\"off\""}},
     false},
    {"switch with a blank",
     Source::KioskExample,
     {{"id=\"61002\" VALUE=\"0\"", "id=\"61002\" VALUE=\"0 \""}},
     false},
    {"TYPE that does not match its id",
     Source::KioskExample,
     {{"TYPE=\"CHECK\" id=\"61002\"", "TYPE=\"STRING\" id=\"61002\""}},
     false},
    {"NAME that does not match its id",
     Source::KioskExample,
     {{"NAME=\"Show Taskbar\" TYPE=\"CHECK\" id=\"61002\"",
       "NAME=\"Taskbar Enabled\" TYPE=\"CHECK\" id=\"61002\""}},
     false},
    {"a parameter in another section",
     Source::KioskExample,
     {{"<PARAM NAME=\"Enable QRV\" TYPE=\"CHECK\" id=\"61009\" VALUE=\"1\" />",
       "<PARAM NAME=\"Show Taskbar\" TYPE=\"CHECK\" id=\"61002\" VALUE=\"1\" />"}},
     false},
    {"attribute in the wrong letter case",
     Source::KioskExample,
     {{"id=\"61008\" VALUE=\"1\"", "id=\"61008\" value=\"1\""}},
     false},
    {"delay above its MAX",
     Source::KioskExample,
     {{"id=\"5\" VALUE=\"10\"", "id=\"5\" VALUE=\"121\""}},
     false},
    {"delay in words",
     Source::KioskExample,
     {{"id=\"5\" VALUE=\"10\"", "id=\"5\" VALUE=\"ten\""}},
     false},
    {"action given by its code",
     Source::KioskExample,
     {{"id=\"0\" VALUE=\"Launch Application\"", "id=\"0\" VALUE=\"0\""}},
     false},
    {"action without its items",
     Source::KioskExample,
     {{"VALUE=\"Application Switcher\">", "VALUE=\"Application Switcher\"/><!--"},
      {"<PARAM NAME=\"Application EXE\" TYPE=\"STRING\" id=\"1\" VALUE=\"\" />",
       "--><PARAM NAME=\"Application EXE\" TYPE=\"STRING\" id=\"1\" VALUE=\"\" />"}},
     false},
    {"hotkey frame beyond the table's slots",
     Source::KioskExample,
     {{"NAME=\"F2\" TYPE=\"FRAME\" id=\"62002\"", "NAME=\"F2\" TYPE=\"FRAME\" id=\"62100\""}},
     false},
    {"application frame beyond the list",
     Source::KioskExample,
     {{"NAME=\"Application 3\" TYPE=\"FRAME\" id=\"62102\"",
       "NAME=\"Application 21\" TYPE=\"FRAME\" id=\"62120\""}},
     false},
    {"application frame named for another",
     Source::KioskExample,
     {{"NAME=\"Application 3\" TYPE=\"FRAME\" id=\"62102\"",
       "NAME=\"Application 2\" TYPE=\"FRAME\" id=\"62102\""}},
     false},
    {"password with half its marks", Source::KioskExample, {{"STRINGTYPE=\"PWD2\" ", ""}}, false},
    {"password with the other version's marks",
     Source::KioskExample,
     {{" VERSION=\"1.0.1\"", " VERSION=\"1.0.0\""}},
     false},
    {"password in odd hex digits",
     Source::KioskExample,
     {{"VALUE=\"ecc1c6d9c0819f9e9d86\"", "VALUE=\"ecc1c6d9c0819f9e9d8\""}},
     false},
    {"text longer than its field",
     Source::KioskExample,
     {{"VALUE=\"Scanner Test\"", "VALUE=\"" + std::string(255, 'S') + "\""}},
     false},
    {"version 1.0.1 against the grammar of 1.0.0", Source::KioskExample, {}, false, "1.0.0"},
};

class SchemaGrammarRows : public ::testing::TestWithParam<GrammarRow> {};

TEST_P(SchemaGrammarRows, XmlEditorsValidateWithTheGrammar) {
  const GrammarRow& row = GetParam();
  ASSERT_NE(std::string(QRV_XMLLINT), "")
      << "xmllint is not installed: scripts/bootstrap installs it (libxml2-utils)";
  Documents& made = documents();
  std::string text = made.text(row.source);
  ASSERT_FALSE(text.empty());
  for (const Edit& edit : row.edits) {
    const std::size_t at = text.find(edit.from);
    ASSERT_NE(at, std::string::npos) << edit.from;
    ASSERT_EQ(text.find(edit.from, at + 1), std::string::npos) << "twice: " << edit.from;
    text.replace(at, edit.from.size(), edit.to);
  }
  const fs::path document = made.device().scratch() / "document.xml";
  writeHostFile(document, text);

  const fs::path out = made.device().scratch() / "lint.out";
  const std::string command = shellQuoted(QRV_XMLLINT) + " --noout --relaxng " +
                              shellQuoted(made.grammar(row.grammarVersion).string()) + " " +
                              shellQuoted(document.string()) + " >" + shellQuoted(out.string()) +
                              " 2>&1";
  const int status = std::system(command.c_str());
  const std::string said = readHostFile(out);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  // 0: valid; 3: the document does not match the grammar. Anything else (a grammar that does
  // not compile, 4 or 5) fails every row.
  EXPECT_EQ(WEXITSTATUS(status), row.valid ? 0 : 3) << said;
}

INSTANTIATE_TEST_SUITE_P(, SchemaGrammarRows, ::testing::ValuesIn(kGrammarRows),
                         RowsNamedBy<&GrammarRow::label>());

TEST(SchemaGrammar, ComesFromTheTablesWholeAndAlone) {
  ScenarioDevice device;
  const std::string grammar = device.ok({"schema", "--relaxng"}).out;
  // Every parameter's id of both versions, the lists' frames up to their capacities.
  for (const char* version : {"1.0.1", "1.0.0"}) {
    json schema = json::parse(device.ok({"schema", "--version", version, "--json"}).out);
    for (const auto& p : schema["parameters"]) {
      if (p["id"].is_null()) continue;
      const std::string id = "<attribute name=\"id\"><value type=\"string\">" +
                             std::to_string(p["id"].get<int>()) + "</value></attribute>";
      EXPECT_NE(grammar.find(id), std::string::npos) << p["name"];
    }
  }
  for (const char* frameId : {"62000", "62099", "62100", "62119"})
    EXPECT_NE(grammar.find(std::string(">") + frameId + "<"), std::string::npos) << frameId;
  EXPECT_EQ(grammar.find("62120"), std::string::npos);

  // One version alone leaves the other out; the text and JSON references stay as they were.
  const std::string older = device.ok({"schema", "--relaxng", "--version", "1.0.0"}).out;
  EXPECT_NE(older.find("PWD1"), std::string::npos);
  EXPECT_EQ(older.find("PWD2"), std::string::npos);
  EXPECT_EQ(device.ok({"schema"}).out.rfind("Every element is a PARAM", 0), 0u);
  EXPECT_TRUE(json::parse(device.ok({"schema", "--json"}).out).contains("parameters"));
}

// The device reads past the instruction that names the grammar: the plan of a document that
// carries it is the plan of the same document without it.
TEST(SchemaGrammar, TheEditorsInstructionChangesNothingOnTheDevice) {
  ScenarioDevice device;
  device.init();
  const std::string kiosk = readHostFile(std::string(QRV_EXAMPLES_DIR) + "/kiosk.xml");
  const std::size_t declarationEnd = kiosk.find("?>\n") + 3;
  const fs::path withInstruction = device.scratch() / "kiosk.xml";
  writeHostFile(withInstruction, kiosk.substr(0, declarationEnd) + kModelInstruction + "\n" +
                                     kiosk.substr(declarationEnd));
  auto changes = [](const std::string& plan) { return plan.substr(0, plan.rfind("plan: ")); };
  const std::string plain = device.ok({"plan", std::string(QRV_EXAMPLES_DIR) + "/kiosk.xml"}).out;
  EXPECT_EQ(changes(device.ok({"plan", withInstruction.string()}).out), changes(plain));
  EXPECT_NE(plain.find("10 change(s) (+1 the device makes of its own), 0 error(s), 0 warning(s)"),
            std::string::npos)
      << plain;
  EXPECT_EQ(device.run({"check", withInstruction.string()}).code, 0);
}

}  // namespace
