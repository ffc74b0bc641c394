// The administrator's pre-flight on documents with one mistake each: check names the mistake
// (its code, line and severity), and plan's changes are exactly what a run of the same
// document then does to a device of the same state.
#include "preflight_documents.h"
#include "scenario_device.h"
#include "tools/qrvdevice/state/state_diff.h"
#include "tools/qrvdevice/state/state_json.h"

using nlohmann::json;

using preflight::Mistake;
using preflight::mistakes;

namespace {

// ---- comparing states ----

// The fields of a state that a run can change, and that `load` sets.
json loadable(const json& state) {
  json copy = state;
  for (const char* field : {"messages", "calls", "report"}) copy.erase(field);
  return copy;
}

// A device's state as a plan shows it: the password only as set and its length.
json asPlanned(const json& state) {
  json copy = loadable(state);
  const std::u16string password = textFromUtf8(state["password"].get<std::string>());
  copy["password"] = {{"set", !password.empty()}, {"length", password.size()}};
  return copy;
}

DeviceState deviceStateOf(const json& state) {
  LoadableState loaded;
  device::Result read = stateFromJson(loadable(state).dump(), loaded);
  EXPECT_TRUE(read.ok()) << read.problem();
  DeviceState out;
  static_cast<LoadableState&>(out) = loaded;
  return out;
}

std::vector<std::string> changeLines(const json& plan) {
  std::vector<std::string> lines;
  for (const auto& change : plan["changes"]) lines.push_back(change["text"]);
  return lines;
}

std::vector<std::string> texts(const json& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item);
  return out;
}

bool hasFinding(const json& findings, const std::string& code, std::size_t line,
                const std::string& severity) {
  for (const auto& f : findings) {
    if (f["code"] == code && f["line"] == line && f["severity"] == severity) return true;
  }
  return false;
}

// ---- the table ----

TEST(Preflight, CheckNamesEachMistakeAndPlanAgreesWithTheRun) {
  for (const Mistake& m : mistakes()) {
    SCOPED_TRACE(m.name);
    ScenarioDevice device;
    device.init();
    std::filesystem::path stateFile = device.scratch() / "state.json";
    if (m.state != nullptr) {
      ASSERT_EQ(device.load(m.state).code, 0);
      writeHostFile(stateFile, m.state);
    }
    std::filesystem::path file = device.scratch() / "doc.xml";
    writeHostFile(file, m.document);

    std::vector<std::string> checkArgs = {"check", file.string(), "--json"};
    if (m.state != nullptr) checkArgs.insert(checkArgs.end(), {"--state", stateFile.string()});
    CommandResult check = device.run(checkArgs);
    json findings = json::parse(check.out, nullptr, false);
    ASSERT_TRUE(findings.is_array()) << check.out << check.err;
    EXPECT_TRUE(hasFinding(findings, m.code, m.line, m.severity)) << findings.dump(2);
    bool anyError = false;
    for (const auto& f : findings) anyError = anyError || f["severity"] == "error";
    EXPECT_EQ(check.code, anyError ? 1 : 0);

    CommandResult planned = device.run({"plan", file.string(), "--json"});
    json plan = json::parse(planned.out, nullptr, false);
    ASSERT_TRUE(plan.is_object()) << planned.out << planned.err;
    EXPECT_EQ(planned.code, plan["errors"].empty() ? 0 : 1);

    json before = device.state();
    device.writeFile("Temp/doc.xml", m.document);
    device.ok({"run", "/i", "\\Temp\\doc.xml"});
    json after = device.state();

    EXPECT_EQ(loadable(plan["before"]), asPlanned(before));
    EXPECT_EQ(loadable(plan["after"]), asPlanned(after));
    std::vector<std::string> done;
    for (const StateChange& change : stateChanges(deviceStateOf(before), deviceStateOf(after))) {
      done.push_back(change.line);
    }
    EXPECT_EQ(changeLines(plan), done);
    EXPECT_EQ(texts(plan["errors"]), reportTexts(after["report"], "errors"));
    EXPECT_EQ(texts(plan["warnings"]), reportTexts(after["report"], "warnings"));
  }
}

}  // namespace
