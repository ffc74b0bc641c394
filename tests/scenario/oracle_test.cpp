// The pre-flight's oracle: check's verdict on each element held against what a real run of
// the launcher does with the same document on a device of the same state. For every element
// that stores a value, check reports an error or a warning where the device ends up holding
// something other than what the element literally says, and no error where it holds exactly
// that; an element that stores nothing (passed over, refused) has an error or a warning; and
// each row names the lines that must carry an error.
#include "preflight_documents.h"
#include "scenario_device.h"
#include "support/row_names.h"
#include "tools/qrvdevice/admin/check.h"
#include "tools/qrvdevice/state/state_json.h"

#include <set>

using nlohmann::json;

namespace {

using namespace preflight;

struct OracleRow {
  std::string label;
  std::string document;
  std::set<std::size_t> errorLines;  // exactly the lines with an error
  const char* state = nullptr;       // what the device holds first; null: a new device
};

const char kThreeApplications[] =
    R"({"applications": [{"title": "Mail"}, {"title": "Notes"}, {"title": "Maps"}]})";

// A component element of its own, on one line.
const char kComponent[] =
    "<PARAM NAME=\"Corvane Desktop Utility\" TYPE=\"COMPONENT\" id=\"61000\" VERSION=\"1.0.1\">";

std::string topLevel(const std::string& inner) {
  return "<?xml version=\"1.0\"?>\n<PARAM NAME=\"Device Configuration\" TYPE=\"CONFIGURATION\">\n" +
         inner + "\n</PARAM>\n";
}

std::string switchIn(const std::string& id, const std::string& name, const std::string& value) {
  return "<PARAM NAME=\"Windows Desktop\" TYPE=\"NODE\"><PARAM NAME=\"Taskbar\" TYPE=\"FRAME\">"
         "<PARAM NAME=\"" +
         name + "\" TYPE=\"CHECK\" id=\"" + id + "\" VALUE=\"" + value +
         "\"/></PARAM></PARAM>";
}

std::string errorPage(const std::string& attributes) {
  return component("<PARAM NAME=\"IE\" TYPE=\"NODE\">\n<PARAM NAME=\"Error Redirection\" "
                   "TYPE=\"NODE\">\n<PARAM NAME=\"Generic Error\" TYPE=\"STRING\" id=\"60011\" " +
                   attributes + "/>\n</PARAM>\n</PARAM>");
}

std::string hexOf(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) out += std::string(1, digits[c >> 4]) + digits[c & 15];
  return out;
}

// One hotkey frame with its key on one line: F1 on line `line` names slot `id`.
std::string keyFrame(const std::string& id, const std::string& name, const std::string& code) {
  return "<PARAM NAME=\"" + name + "\" TYPE=\"FRAME\" id=\"" + id +
         "\" VERSION=\"1.0.0\"><PARAM NAME=\"VKeyInfo\" TYPE=\"NODE\">" + virtualKey(code, "0") +
         "</PARAM></PARAM>";
}

// Two frames of application 1, on lines 6 and 7, with a title each.
std::string twoFramesOfOneApplication() {
  const std::string frame =
      "<PARAM NAME=\"Application 1\" TYPE=\"FRAME\" id=\"62100\" VERSION=\"1.0.0\">";
  return component(
      "<PARAM NAME=\"Application Selector\" TYPE=\"NODE\">\n"
      "<PARAM NAME=\"Authorized Applications\" TYPE=\"COMPONENT\" id=\"61006\" "
      "VERSION=\"1.0.0\">\n" +
      frame + title("Mail") + "</PARAM>\n" + frame + title("Notes") +
      "</PARAM>\n</PARAM>\n</PARAM>");
}

std::vector<OracleRow> rows() {
  std::vector<OracleRow> out = {
      // The component where the manager and the plug-in look for it.
      {"component inside a Component typed element",
       topLevel("<PARAM NAME=\"Other\" TYPE=\"Component\" id=\"70000\">\n" +
                std::string(kComponent) + switchIn("61003", "Taskbar Enabled", "0") +
                "</PARAM>\n</PARAM>"),
       {4}},
      {"two components side by side",
       topLevel(std::string(kComponent) + switchIn("61003", "Taskbar Enabled", "0") +
                "</PARAM>\n" + kComponent + switchIn("61002", "Show Taskbar", "0") + "</PARAM>"),
       {4}},
      {"a component inside a Component typed element and one at the top",
       topLevel("<PARAM NAME=\"Other\" TYPE=\"Component\" id=\"70000\">\n" +
                std::string(kComponent) + switchIn("61003", "Taskbar Enabled", "0") +
                "</PARAM>\n</PARAM>\n" + kComponent + switchIn("61002", "Show Taskbar", "0") +
                "</PARAM>"),
       {6}},
      {"parameters beside the component",
       topLevel(std::string(kComponent) + "</PARAM>\n" +
                switchIn("61003", "Taskbar Enabled", "0")),
       {4}},
      // The same thing twice: the later one wins.
      {"a switch twice", component(switchIn("61003", "Taskbar Enabled", "0") + "\n" +
                                   switchIn("61003", "Taskbar Enabled", "1")),
       {4}},
      {"two hotkey frames for one slot",
       hotkeys(hotkeyFrame("62001", "F10", "Application Switcher", kActionItems) + "\n" +
               hotkeyFrame("62001", "F10", "Show/Hide Taskbar", kActionItems)),
       {6}},
      {"two application frames with one id", twoFramesOfOneApplication(), {6}},
      // Values the device reads otherwise than they are written.
      {"binHex and PWD2 on an error page",
       errorPage("MIMETYPE=\"binHex\" STRINGTYPE=\"PWD2\" VALUE=\"" + hexOf("\\404.htm") + "\""),
       {6}},
      {"a delay of 4294967295",
       application("62100", "Application 1", title("Scanner") + "\n" + delay("4294967295")),
       {8}},
      {"an application frame beyond the end of the list",
       application("62109", "Application 10", title("Scanner")), {6}, kThreeApplications},
      {"F1 onto F3 and F2 onto F1",
       hotkeys(keyFrame("62000", "F1", "181") + "\n" + keyFrame("62002", "F2", "179")), {5, 6}},
      // Attributes and item names in another letter case than the device reads them.
      {"attributes in other letter cases",
       component("<PARAM NAME=\"Windows Desktop\" TYPE=\"NODE\"><PARAM NAME=\"Taskbar\" "
                 "TYPE=\"FRAME\">\n"
                 "<PARAM NAME=\"Taskbar Enabled\" TYPE=\"CHECK\" ID=\"61003\" VALUE=\"0\"/>\n"
                 "<PARAM NAME=\"Show Taskbar\" type=\"CHECK\" id=\"61002\" VALUE=\"0\"/>\n"
                 "<PARAM NAME=\"Start Menu Enabled\" TYPE=\"CHECK\" id=\"61004\" value=\"0\"/>\n"
                 "</PARAM></PARAM>"),
       {5, 6, 7}},
      {"an action named in another letter case",
       hotkeys(hotkeyFrame("62001", "F10", "Application switcher", kActionItems)), {6}},
      // What the device stores as it is written.
      {"the encoder's password with binhex in lower case",
       password("MIMETYPE=\"binhex\" STRINGTYPE=\"PWD2\" VALUE=\"ecc1c6d9c0819f9e9d86\""), {}},
      {"a password with a vertical tab in binHex",
       password("MIMETYPE=\"binHex\" VALUE=\"" + hexOf("ab\x0b" "c") + "\""), {}},
      {"a password with a delete character", password("VALUE=\"ab&#127;c\""), {}},
  };
  // The documents with one mistake each: their line carries the error, if it is one.
  for (const Mistake& m : mistakes()) {
    OracleRow row{std::string("mistake ") + m.name, m.document, {}, m.state};
    if (std::string(m.severity) == "error") row.errorLines.insert(m.line);
    out.push_back(row);
  }
  return out;
}

class Oracle : public ::testing::TestWithParam<OracleRow> {};

TEST_P(Oracle, CheckSaysWhatTheRealRunDoes) {
  const OracleRow& row = GetParam();
  ScenarioDevice device;
  device.init();
  if (row.state != nullptr) {
    ASSERT_EQ(device.load(row.state).code, 0);
  }
  const json before = device.state();

  // The check, in this process, against the device's state.
  CheckDevice target{"the device", LoadableState()};
  device::Result read = stateFromJson(before.dump(), target.state);
  ASSERT_TRUE(read.ok()) << read.problem();
  CheckResult result;
  ASSERT_TRUE(checkDocument("doc.xml", row.document, target, result).ok());

  // The real run of the same document on the device.
  device.writeFile("Temp/doc.xml", row.document);
  device.ok({"run", "/i", "\\Temp\\doc.xml"});
  const json after = device.state();

  std::set<std::size_t> errorLines, flaggedLines;
  for (const Finding& f : result.findings) {
    if (f.severity == Severity::Error) errorLines.insert(f.line);
    if (f.severity != Severity::Note) flaggedLines.insert(f.line);
  }
  std::string findings;
  for (const Finding& f : result.findings) {
    findings += std::to_string(f.line) + ": " + severityName(f.severity) + " " + f.message + "\n";
  }
  EXPECT_EQ(errorLines, row.errorLines) << findings;

  for (const ElementVerdict& verdict : result.elements) {
    SCOPED_TRACE("line " + std::to_string(verdict.at.line) + " " + verdict.target);
    ASSERT_FALSE(verdict.target.empty());
    const json::json_pointer pointer(verdict.target);
    const bool held = after.contains(pointer) && after.at(pointer) == verdict.value;
    if (held) {
      EXPECT_EQ(errorLines.count(verdict.at.line), 0u) << findings;
    } else {
      EXPECT_EQ(flaggedLines.count(verdict.at.line), 1u)
          << (verdict.secret ? std::string("(a password)") : verdict.value.dump()) << " is not "
          << (after.contains(pointer) ? after.at(pointer).dump() : "there") << "\n" << findings;
    }
  }
  // Check's own picture of the device after the delivery is the real one.
  json checked = json::parse(stateToJson(result.after));
  for (const char* field : {"settings", "viewSettings", "password", "applications", "hotkeys",
                            "errorPages"}) {
    EXPECT_EQ(checked[field], after[field]) << field;
  }
}

INSTANTIATE_TEST_SUITE_P(, Oracle, ::testing::ValuesIn(rows()), RowsNamedBy<&OracleRow::label>());

}  // namespace
