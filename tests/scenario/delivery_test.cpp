// What becomes of a delivered file across what can go wrong around its apply, with the real
// programs: one call makes one commit, a copy that crashed leaves nothing behind for long,
// a file whose settings could not be stored is kept for the next start with the reason said,
// and two runs at once each tell their own.
#include "crash_states.h"
#include "maximal_device.h"
#include "platform/device.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using nlohmann::json;

const char kPackageFolder[] = "Program Files/Agent/Mirdak/";
const char kPackageFolderDevice[] = "\\Program Files\\Agent\\Mirdak\\";

// The steps of `qrvdevice ARGS` on `device` that replace the registry file.
int registryCommits(const ScenarioDevice& device, const std::vector<std::string>& args) {
  const std::vector<FileStep> steps = recordCommand(device, args);
  int commits = 0;
  for (const FileStep& step : steps) {
    const std::string target = step.other;
    commits += step.kind == "rename" &&
               target.size() >= 12 && target.compare(target.size() - 12, 12, "registry.reg") == 0;
  }
  return commits;
}

// A device without error pages: applying a document installs the defaults, whose flush lands
// with the call's one commit.
TEST(Delivery, OneApplyMakesOneCommitAlsoWhenTheDefaultsAreInstalled) {
  ScenarioDevice device;
  device.init();
  ASSERT_TRUE(device.state()["errorPages"].is_null());
  device.writeFile("Temp/doc.cfg", taskbarDocument(0));
  EXPECT_EQ(registryCommits(device, {"run", "/i", "\\Temp\\doc.cfg"}), 1);
  json state = device.state();
  EXPECT_FALSE(state["errorPages"].is_null());
  EXPECT_EQ(state["settings"]["1"], 0);
}

// qrvdevice load changes the settings, the filter switch and the package root in one commit.
TEST(Delivery, LoadMakesOneCommit) {
  ScenarioDevice device;
  device.init();
  const std::filesystem::path input = device.scratch() / "next.json";
  writeHostFile(input, R"({"password": "next", "packageRoot": "\\Storage Card",
                           "configFiltersOff": 1})");
  EXPECT_EQ(registryCommits(device, {"load", input.string()}), 1);
  json state = device.state();
  EXPECT_EQ(state["password"], "next");
  EXPECT_EQ(state["packageRoot"], "\\Storage Card");
  EXPECT_EQ(state["configFiltersOff"], 1);
}

// The number of a process that has ended.
pid_t endedProcess() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// A copy of the plug-in that a crash cut off before its rename is removed at the next start;
// a copy of a process that still runs is left to it.
TEST(Delivery, TheNextStartRemovesACopyACrashLeftBehind) {
  ScenarioDevice device;
  device.init();
  device.ok({"run"});
  const std::string crashed = "Windows/QRVConfig.dll.copy-" + std::to_string(endedProcess());
  const std::string running = "Windows/QRVConfig.dll.copy-" + std::to_string(::getpid());
  device.writeFile(crashed, std::string(4096, 'x'));
  device.writeFile(running, "being written");
  device.ok({"run"});
  EXPECT_FALSE(device.exists(crashed));
  EXPECT_TRUE(device.exists(running));
  EXPECT_EQ(device.readFile("Windows/QRVConfig.dll"), device.readFile("QRVConfig.dll"));
}

// The very file applied once is not applied again; the same bytes delivered again are.
TEST(Delivery, AFileDeliveredAgainIsAppliedAgain) {
  ScenarioDevice device;
  device.init();
  ASSERT_EQ(device.load(maximal::state('a', 0).dump()).code, 0);
  const std::string place = std::string(kPackageFolder) + "ZUMAROall.cfg";
  device.writeFile(place, maximal::removeFirstApplication());
  const auto modified = std::filesystem::last_write_time(device.file(place));
  device.ok({"run"});
  EXPECT_EQ(device.state()["applications"].size(), 19u);
  // Delivered again with its modification time kept: a new file all the same.
  device.writeFile(place, maximal::removeFirstApplication());
  std::filesystem::last_write_time(device.file(place), modified);
  CommandResult again = device.ok({"run"});
  EXPECT_EQ(device.state()["applications"].size(), 18u) << again.out;
  EXPECT_FALSE(device.exists(place));
}

// A file whose settings could not be stored stays in the package folder, with the files after
// it, and the run says which file and why; once the registry can be written, the next start
// applies them all.
TEST(Delivery, AFailedCommitKeepsTheFileForTheNextStart) {
  ScenarioDevice device;
  device.init();
  device.writeFile(std::string(kPackageFolder) + "QRVall.cfg", taskbarDocument(0));
  device.writeFile(std::string(kPackageFolder) + "ZUMAROall.cfg", cookiesDocument(0));
  const json before = device.state()["settings"];
  // The registry's new file cannot be made: its name is taken by a folder.
  const std::filesystem::path blocker = device.root() / "state" / "registry.reg.new";
  std::filesystem::create_directory(blocker);

  CommandResult run = device.ok({"run"});
  const std::string file = std::string(kPackageFolderDevice) + "QRVall.cfg";
  EXPECT_NE(run.out.find("ERROR   applyConfiguration " + file + ": The settings of '" + file +
                         "' could not be stored ("),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("registry.reg: cannot be written: Is a directory); nothing of it was "
                         "applied, and the file is kept for the next start"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("did not apply " + file + ": its settings could not be stored (see the "
                         "error above); the file stays for the next start"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("waiting for the next start: " + std::string(kPackageFolderDevice) +
                         "ZUMAROall.cfg (the run stopped when the settings of " + file +
                         " could not be stored)"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(device.exists(std::string(kPackageFolder) + "QRVall.cfg"));
  EXPECT_TRUE(device.exists(std::string(kPackageFolder) + "ZUMAROall.cfg"));
  EXPECT_EQ(device.state()["settings"], before);

  std::filesystem::remove(blocker);
  device.ok({"run"});
  EXPECT_FALSE(device.exists(std::string(kPackageFolder) + "QRVall.cfg"));
  EXPECT_FALSE(device.exists(std::string(kPackageFolder) + "ZUMAROall.cfg"));
  json settings = device.state()["settings"];
  EXPECT_EQ(settings["1"], 0);
  EXPECT_EQ(settings["32"], 0);
}

// A registry file refused as damaged is said to be damaged, naming the file and the line, and
// the document is kept; it is not blamed for holding no component.
TEST(Delivery, ADamagedRegistryIsSaidAndTheDocumentKept) {
  ScenarioDevice device;
  device.init();
  const std::filesystem::path registry = device.root() / "state" / "registry.reg";
  std::string text = readHostFile(registry);
  text += "[HKEY_CURRENT_USER\\Software\\Edited]\nnot a value\n";
  writeHostFile(registry, text);
  device.writeFile("Temp/doc.cfg", taskbarDocument(0));
  CommandResult run = device.ok({"run", "/i", "\\Temp\\doc.cfg"});
  const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_NE(run.out.find("The device's registry is damaged (the registry cannot be read: " +
                         registry.string() + ":" + std::to_string(line) + ": "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("'\\Temp\\doc.cfg' was not applied and is kept for the next start"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("holds no registered component"), std::string::npos) << run.out;
  EXPECT_TRUE(device.exists("Temp/doc.cfg"));

  // The launcher finds its package folder in the registry: a run without arguments finds
  // none, applies nothing and deletes nothing, and says why.
  device.writeFile(std::string(kPackageFolder) + "QRVall.cfg", taskbarDocument(0));
  CommandResult bare = device.ok({"run"});
  const std::size_t said = bare.out.find("the registry cannot be read (");
  EXPECT_NE(said, std::string::npos) << bare.out;
  EXPECT_NE(bare.out.find(registry.string() + ":" + std::to_string(line) + ": ", said),
            std::string::npos)
      << bare.out;
  EXPECT_TRUE(device.exists(std::string(kPackageFolder) + "QRVall.cfg"));
}

// A run that finds another under way waits for it and says so.
TEST(Delivery, ARunSaysWhenItWaitedForAnother) {
  ScenarioDevice device;
  device.init();
  const std::string previous = device::rootDir();
  device::setRootDir(device.root().string());
  auto other = std::make_unique<device::RunLock>();
  device::setRootDir(previous);
  ASSERT_TRUE(other->held());
  CommandResult result;
  std::atomic<bool> finished{false};
  std::thread run([&] {
    result = device.run({"run", "/e", "\\Temp\\out.xml"});
    finished = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(finished) << "the run waits while another holds the device";
  other.reset();
  run.join();
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out.rfind("waited for another run of the launcher on this device to end\n", 0),
            0u)
      << result.out;
  EXPECT_NE(result.out.find("exported the current configuration to \\Temp\\out.xml"),
            std::string::npos)
      << result.out;
}

// Two runs at once: each tells its own calls and files, never the other's.
TEST(Delivery, TwoRunsAtOnceEachTellTheirOwn) {
  ScenarioDevice device;
  device.init();
  const std::string package = std::string(kPackageFolderDevice) + "QRVall.cfg";
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    device.writeFile(std::string(kPackageFolder) + "QRVall.cfg", taskbarDocument(round % 2));
    device.writeFile("Temp/b.cfg", cookiesDocument(round % 2));
    CommandResult bare, import;
    std::thread first([&] { bare = device.run({"run"}); });
    std::thread second([&] { import = device.run({"run", "/i", "\\Temp\\b.cfg"}); });
    first.join();
    second.join();
    EXPECT_NE(bare.out.find("applied " + package + " and deleted it"), std::string::npos)
        << bare.out;
    EXPECT_EQ(bare.out.find("b.cfg"), std::string::npos) << bare.out;
    EXPECT_NE(import.out.find("applied \\Temp\\b.cfg and deleted it"), std::string::npos)
        << import.out;
    EXPECT_EQ(import.out.find("QRVall.cfg"), std::string::npos) << import.out;
    if (HasFailure()) break;
  }
}

}  // namespace
