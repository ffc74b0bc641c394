// Every state a crash or a power cut can leave while the real programs work on a device: the
// run's file steps recorded (QRV_FILE_TRACE) and replayed cut after each step, killed, or with
// what was not yet synced dropped (crash_states.h). For each state: the registry loads, the
// settings are those before or after one of the run's calls (never a mix), nothing is applied
// twice, and no document is gone whose settings are not on the device; a rerun then reaches
// exactly the state after one apply of each file.
#include "crash_states.h"
#include "maximal_device.h"

#include <iostream>
#include <sys/stat.h>

namespace {

using nlohmann::json;
using maximal::settingsOf;

// The package folder of a new device, below files/.
const char kPackageFolder[] = "Program Files/Agent/Mirdak/";

// Settings as show --json gives them (no journals); null when the registry does not load.
json settingsOrNull(const ScenarioDevice& device, std::string& problem) {
  CommandResult shown = device.run({"show", "--json"});
  if (shown.code != 0) {
    problem = shown.err;
    return nullptr;
  }
  json state = json::parse(shown.out, nullptr, false);
  for (const char* journal : {"calls", "messages", "report"}) state.erase(journal);
  return state;
}

// Which of `expected` the settings are, as text for a message: "state k", or the first part
// that matches none.
std::string describe(const json& settings, const std::vector<json>& expected) {
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (settings == expected[k]) return "state " + std::to_string(k);
  }
  std::string parts;
  for (const auto& part : settings.items()) {
    bool matches = false;
    for (const json& state : expected) matches = matches || state.value(part.key(), json()) == part.value();
    if (!matches) parts += (parts.empty() ? "" : ", ") + part.key();
  }
  return "no expected state (" + (parts.empty() ? std::string("a mix of them") : parts + " match none") + ")";
}

// A file's identity as the manager records it: "id=<file id> modified=<ticks> changed=<ticks>".
std::string identityText(const std::filesystem::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return std::string();
  auto ticks = [](const struct timespec& t) {
    return std::to_string((static_cast<std::uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                          static_cast<std::uint64_t>(t.tv_nsec) / 100);
  };
  return "id=" + std::to_string(st.st_ino) + " modified=" + ticks(st.st_mtim) +
         " changed=" + ticks(st.st_ctim);
}

// A file the run found in place is, after a crash, the very same file. The replayed copy of
// it is a new file (no copy keeps a status-change time), so the registry's record of the
// applied files is made to name the copy's identity in place of the original's.
void carryIdentities(const ScenarioDevice& crashed, const std::vector<std::string>& places,
                     const std::vector<std::string>& originals) {
  const std::filesystem::path registry = crashed.root() / "state" / "registry.reg";
  std::string text = readHostFile(registry);
  for (std::size_t k = 0; k < places.size(); ++k) {
    if (originals[k].empty() || !crashed.exists(places[k])) continue;
    const std::string copy = identityText(crashed.file(places[k]));
    for (std::size_t at = text.find(originals[k]); at != std::string::npos;
         at = text.find(originals[k], at + copy.size())) {
      text.replace(at, originals[k].size(), copy);
    }
  }
  writeHostFile(registry, text);
}

// The trace of the launcher run with `args` on `device`.
std::vector<FileStep> recordLauncher(const ScenarioDevice& device,
                                     const std::vector<std::string>& args) {
  const std::string trace = (device.scratch() / "trace").string();
  EXPECT_EQ(maximal::runLauncher(device, args, {{"QRV_FILE_TRACE", trace}}), 0);
  std::vector<FileStep> steps;
  EXPECT_TRUE(readFileSteps(readHostFile(trace), steps)) << "the trace reads";
  std::filesystem::remove(trace);
  return steps;
}

// One document of a run: where it lies below files/ and what it holds.
struct Document {
  std::string place;
  std::string content;
};

// Replays every crash state of the launcher run `args` on `before` (the device with its
// documents in place). `expected[k]` is the settings after the run's first k applies (the
// documents in their order); a rerun must reach the last. Returns the number of states.
std::size_t checkEveryCrashState(const ScenarioDevice& before, const std::vector<std::string>& args,
                                 const std::vector<Document>& documents,
                                 const std::vector<json>& expected) {
  ScenarioDevice recorded;
  maximal::copyDevice(before.root(), recorded.root());
  std::vector<std::string> places, originals;
  for (const Document& document : documents) {
    places.push_back(document.place);
    originals.push_back(identityText(recorded.file(document.place)));
  }
  const std::vector<FileStep> steps = recordLauncher(recorded, args);
  EXPECT_TRUE(settingsOf(recorded) == expected.back()) << "the recorded run is a clean one";
  CrashModel model(recorded.root(), before.root());
  const std::vector<CrashState> states = model.states(steps);

  std::size_t reachedAfter = 0;
  for (const CrashState& state : states) {
    SCOPED_TRACE(state.cut);
    ScenarioDevice crashed;
    model.materialize(state, crashed.root());
    carryIdentities(crashed, places, originals);

    std::string problem;
    const json settings = settingsOrNull(crashed, problem);
    EXPECT_FALSE(settings.is_null()) << "the registry loads: " << problem;
    if (settings.is_null()) continue;
    std::size_t applied = expected.size();
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (settings == expected[k]) applied = k;
    }
    EXPECT_LT(applied, expected.size()) << "the settings are those at a boundary of a call, "
                                           "never a mix: " << describe(settings, expected);
    if (applied == expected.size()) continue;
    reachedAfter += applied + 1 == expected.size();
    // Nothing lost: a document whose settings are not on the device is there, whole.
    for (std::size_t k = applied; k < documents.size(); ++k) {
      EXPECT_EQ(crashed.readFile(documents[k].place), documents[k].content)
          << documents[k].place << " is whole while its settings are not on the device";
    }

    // The rerun applies each document that is left once: the state after one apply of each.
    std::vector<std::string> rerun = args;
    if (args.empty() || crashed.exists(documents.front().place)) {
      EXPECT_EQ(maximal::runLauncher(crashed, rerun), 0);
    }
    const json rerunSettings = settingsOrNull(crashed, problem);
    EXPECT_TRUE(rerunSettings == expected.back())
        << "the rerun reaches the state after one apply of each document, but it reached "
        << describe(rerunSettings, expected) << " from " << describe(settings, expected);
    for (const Document& document : documents) {
      EXPECT_FALSE(crashed.exists(document.place)) << document.place << " is deleted";
    }
    for (const auto& entry : std::filesystem::directory_iterator(crashed.file("Windows"))) {
      EXPECT_EQ(entry.path().filename().string().find(".copy-"), std::string::npos)
          << "a copy's temporary is left: " << entry.path();
    }
  }
  EXPECT_GT(reachedAfter, 0u) << "some cut comes after the last commit";
  return states.size();
}

// A bare run with two package files, QRVall.cfg (every setting changed) and ZUMAROall.cfg
// (the first application removed: twice, it would remove two), on a device whose plug-in
// copy is to be made anew.
TEST(CrashStates, BareRunWithTwoPackageFiles) {
  maximal::RunDevice maximal;
  ScenarioDevice& device = maximal.device;
  const std::vector<Document> documents = {
      {std::string(kPackageFolder) + "QRVall.cfg", maximal.changeAll},
      {std::string(kPackageFolder) + "ZUMAROall.cfg", maximal::removeFirstApplication()}};
  for (const Document& document : documents) device.writeFile(document.place, document.content);
  std::filesystem::remove(device.file("Windows/QRVConfig.dll"));

  std::vector<json> expected = {settingsOf(device)};
  {
    ScenarioDevice first;
    maximal::copyDevice(device.root(), first.root());
    std::filesystem::remove(first.file(documents[1].place));
    ASSERT_EQ(maximal::runLauncher(first, {}), 0);
    expected.push_back(settingsOf(first));
    ScenarioDevice both;
    maximal::copyDevice(device.root(), both.root());
    ASSERT_EQ(maximal::runLauncher(both, {}), 0);
    expected.push_back(settingsOf(both));
  }
  ASSERT_NE(expected[0], expected[1]);
  ASSERT_NE(expected[1], expected[2]);

  const std::size_t count = checkEveryCrashState(device, {}, documents, expected);
  std::cout << "a bare run with two package files: " << count << " crash states\n";
}

// Tolvex /i of a document that changes every setting of a maximal device.
TEST(CrashStates, ImportOfAMaximalDocument) {
  maximal::RunDevice maximal;
  ScenarioDevice& device = maximal.device;
  const std::vector<Document> documents = {{"Temp/change-all.xml", maximal.changeAll}};
  device.writeFile(documents[0].place, documents[0].content);
  const std::vector<std::string> import = {"/i", "\\Temp\\change-all.xml"};

  std::vector<json> expected = {settingsOf(device)};
  {
    ScenarioDevice clean;
    maximal::copyDevice(device.root(), clean.root());
    ASSERT_EQ(maximal::runLauncher(clean, import), 0);
    expected.push_back(settingsOf(clean));
  }
  ASSERT_NE(expected[0], expected[1]);

  const std::size_t count = checkEveryCrashState(device, import, documents, expected);
  std::cout << "Tolvex /i of a maximal document: " << count << " crash states\n";
}

// qrvdevice load replaces the settings, the filter switch and the package root in one commit:
// after any crash the device holds the old state or the new one, never the new password with
// the old package root.
TEST(CrashStates, LoadLandsWholeOrNotAtAll) {
  ScenarioDevice device;
  device.init();
  ASSERT_EQ(device.load(maximal::state('a', 0).dump()).code, 0);
  json next = maximal::state('b', 1);
  next["packageRoot"] = "\\Storage Card\\Agent";
  next["configFiltersOff"] = 1;
  next["windows"] = json::array({{{"class", "Application Selector"},
                                  {"title", "Application Selector"}}});
  const std::filesystem::path input = device.scratch() / "next.json";
  writeHostFile(input, next.dump());
  ScenarioDevice before;
  maximal::copyDevice(device.root(), before.root());
  auto withoutWindows = [](json state) {
    state.erase("windows");
    return state;
  };
  const json old = withoutWindows(settingsOf(device));

  const std::vector<FileStep> steps = recordCommand(device, {"load", input.string()});
  const json loaded = withoutWindows(settingsOf(device));
  ASSERT_NE(old, loaded);
  CrashModel model(device.root(), before.root());
  const std::vector<CrashState> states = model.states(steps);
  for (const CrashState& state : states) {
    SCOPED_TRACE(state.cut);
    ScenarioDevice crashed;
    model.materialize(state, crashed.root());
    std::string problem;
    const json settings = settingsOrNull(crashed, problem);
    ASSERT_FALSE(settings.is_null()) << "the registry loads: " << problem;
    const json found = withoutWindows(settings);
    EXPECT_TRUE(found == old || found == loaded)
        << "a mix of the old and the loaded state: " << describe(found, {old, loaded});
    const json windows = settings["windows"];
    EXPECT_TRUE(windows == json::array() || windows == next["windows"])
        << "the windows file is whole: " << windows.dump();
  }
  std::cout << "qrvdevice load: " << states.size() << " crash states\n";
}

// qrvdevice push delivers as the agent does: after any crash the package file is the old one,
// or absent, or the whole new one; never empty or cut off, which the launcher would apply.
TEST(CrashStates, PushDeliversTheWholeFileOrNone) {
  ScenarioDevice device;
  device.init();
  const std::string place = std::string(kPackageFolder) + "QRVall.cfg";
  device.writeFile(place, taskbarDocument(0));
  const std::string pushed = taskbarDocument(1) + std::string(70000, ' ');
  const std::filesystem::path input = device.scratch() / "pushed.xml";
  writeHostFile(input, pushed);
  ScenarioDevice before;
  maximal::copyDevice(device.root(), before.root());

  const std::vector<FileStep> steps = recordCommand(device, {"push", input.string(), "QRVall.cfg"});
  ASSERT_EQ(device.readFile(place), pushed);
  CrashModel model(device.root(), before.root());
  const std::vector<CrashState> states = model.states(steps);
  for (const CrashState& state : states) {
    SCOPED_TRACE(state.cut);
    ScenarioDevice crashed;
    model.materialize(state, crashed.root());
    const std::string found = crashed.readFile(place);
    EXPECT_TRUE(found == taskbarDocument(0) || found == pushed)
        << "the package file holds " << found.size() << " bytes";
  }
  std::cout << "qrvdevice push: " << states.size() << " crash states\n";
}

}  // namespace
