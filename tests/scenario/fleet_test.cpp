// One document planned for a fleet: the fleet plan's line for each device is what `plan --state`
// says of that device alone (a real run of the launcher on a device made from its state), and
// the elements whose effect differs between devices name the right devices.
#include "scenario_device.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string kFleetDir = std::string(QRV_EXAMPLES_DIR) + "/fleet";

std::vector<std::string> texts(const json& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.is_string() ? item.get<std::string>() : item["text"].get<std::string>());
  return out;
}

// A device's state file: the file itself, or for an export the state of a new device that
// applied it, as the fleet takes it.
fs::path stateFileOf(const ScenarioDevice& device, const fs::path& file) {
  if (file.extension() == ".json") return file;
  ScenarioDevice made;
  made.init();
  made.writeFile("Temp/export.xml", readHostFile(file.string()));
  made.ok({"run", "/i", "\\Temp\\export.xml"});
  const fs::path state = device.scratch() / (file.stem().string() + ".json");
  writeHostFile(state, made.ok({"show", "--json"}).out);
  return state;
}

TEST(Fleet, EachDevicesLineIsItsOwnPlanAndTheDifferencesNameTheirDevices) {
  ScenarioDevice device;
  const std::string document = kFleetDir + "/change.xml";
  CommandResult fleet = device.run({"plan", document, "--fleet", kFleetDir + "/devices", "--json"});
  ASSERT_EQ(fleet.code, 0) << fleet.err;
  const json plan = json::parse(fleet.out);
  ASSERT_EQ(plan["devices"].size(), 4u);

  std::map<std::string, fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(kFleetDir + "/devices")) {
    files[entry.path().stem().string()] = entry.path();
  }
  for (const json& line : plan["devices"]) {
    const std::string name = line["device"];
    SCOPED_TRACE(name);
    ASSERT_EQ(files.count(name), 1u);
    CommandResult alone =
        device.run({"plan", document, "--state", stateFileOf(device, files[name]).string(), "--json"});
    ASSERT_EQ(alone.code, 0) << alone.err;
    const json single = json::parse(alone.out);
    EXPECT_EQ(texts(line["changes"]), texts(single["changes"]));
    EXPECT_EQ(line["errors"], single["errors"]);
    EXPECT_EQ(line["warnings"], single["warnings"]);
    EXPECT_EQ(texts(line["redelivery"]), texts(single["redelivery"]));
  }

  // The elements that act differently, with the devices of each effect.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> differences;
  for (const json& difference : plan["differences"]) {
    for (const json& effect : difference["effects"]) {
      differences[difference["element"]][effect["effect"]] = effect["devices"];
    }
  }
  using Effects = std::map<std::string, std::vector<std::string>>;
  EXPECT_EQ(differences["hotkey frame 62002"],
            (Effects{{"changes F2", {"front-desk", "kiosk-7", "spare"}}, {"changes F10", {"warehouse"}}}));
  EXPECT_EQ(differences["application frame 62103"],
            (Effects{{"becomes application 4", {"front-desk", "warehouse"}},
                     {"becomes application 2", {"kiosk-7"}},
                     {"becomes application 1", {"spare"}}}));
  EXPECT_EQ(differences["Taskbar Enabled (id 61003)"],
            (Effects{{"is applied", {"front-desk", "spare", "warehouse"}},
                     {"is passed over (Enable QRV is off)", {"kiosk-7"}}}));
  EXPECT_EQ(differences.size(), 3u);
}

TEST(Fleet, CheckNamesTheDevicesAFindingHoldsOn) {
  ScenarioDevice device;
  CommandResult check = device.run({"check", kFleetDir + "/change.xml", "--fleet",
                                    kFleetDir + "/devices", "--json"});
  EXPECT_EQ(check.code, 1);
  const json findings = json::parse(check.out);
  std::map<std::string, std::vector<std::string>> devices;
  for (const json& finding : findings) devices[finding["code"]] = finding["devices"];
  EXPECT_EQ(devices["gate-off"], std::vector<std::string>{"kiosk-7"});
  EXPECT_EQ(devices["frame-name"], std::vector<std::string>{"warehouse"});
  // The export's note goes to standard error, apart from the findings.
  EXPECT_NE(check.err.find("spare.xml: an export carries no windows"), std::string::npos) << check.err;

  // Each device's findings are those of `check --state` on that device alone: the places,
  // severities and codes (the wording names the device in its own way).
  using Place = std::tuple<int, int, std::string, std::string>;
  auto place = [](const json& f) {
    return Place{f["line"], f["column"], f["severity"], f["code"]};
  };
  for (const fs::directory_entry& entry : fs::directory_iterator(kFleetDir + "/devices")) {
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    std::set<Place> inFleet;
    for (const json& finding : findings) {
      if (std::count(finding["devices"].begin(), finding["devices"].end(), name)) {
        inFleet.insert(place(finding));
      }
    }
    CommandResult alone = device.run({"check", kFleetDir + "/change.xml", "--state",
                                      stateFileOf(device, entry.path()).string(), "--json"});
    std::set<Place> single;
    for (const json& finding : json::parse(alone.out)) single.insert(place(finding));
    EXPECT_EQ(inFleet, single);
  }
}

}  // namespace
