// `qrvdevice run` stopped with Ctrl-C or SIGTERM while the launcher runs: the signal goes to the
// whole process group, as a terminal sends it; qrvdevice waits for the launcher, says in what
// state the calls that finished left the device, removes what the launcher left half written,
// and ends with 128 plus the signal.
//
// The launcher is held at a known point while the signal is sent: either at its first file
// step (the file trace is a named pipe that nobody reads, so the launcher waits to record the
// step, its temporary file already made), or, slowed, after a first file of two was applied.
#include "scenario_device.h"
#include "support/row_names.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kPackageFolder = "Program Files/Agent/Mirdak/";
const std::string kPackagePath = "\\Program Files\\Agent\\Mirdak\\";

// Where the launcher is held when the signal is sent.
enum class Hold {
  FirstStep,      // at its first file step
  AfterOneApply,  // a slowed launcher: the first package file applied, then a long pause
};

struct InterruptCase {
  const char* label;
  bool pluginInstalled;              // a run before has installed the plug-in
  std::vector<std::string> pushed;   // package files, each the taskbar switched off
  std::vector<std::string> args;     // for the launcher
  Hold hold;
  std::string heldAt;                // a file below the root that shows the launcher is held
  int signal;
  std::vector<std::string> said;     // lines of the account
  std::string state;                 // the end of the message on standard error
  std::vector<std::string> left;     // package files still there afterwards
  bool applied;                      // the device holds what the first file's apply gives
};

const InterruptCase kCases[] = {
    {"while the launcher installs the plug-in", false, {"QRVall.cfg"}, {}, Hold::FirstStep,
     "files/Windows/QRVConfig.dll.copy-", SIGINT,
     {"not applied: " + kPackagePath + "QRVall.cfg is still there for the next start",
      "Tolvex.exe was stopped: 0 manager call(s) finished, 0 error(s), 0 warning(s)"},
     "interrupted by SIGINT: the device is as it was before the run (no manager call finished)",
     {"QRVall.cfg"}, false},
    {"while an apply commits", true, {"QRVall.cfg", "ZUMAROall.cfg"}, {}, Hold::FirstStep,
     "state/registry.reg.new", SIGTERM,
     {"not applied: " + kPackagePath + "QRVall.cfg is still there for the next start",
      "not applied: " + kPackagePath + "ZUMAROall.cfg is still there for the next start"},
     "interrupted by SIGTERM: the device is as it was before the run (no manager call finished)",
     {"QRVall.cfg", "ZUMAROall.cfg"}, false},
    {"while an import commits", true, {"QRVall.cfg"}, {"/i", kPackagePath + "QRVall.cfg"},
     Hold::FirstStep, "state/registry.reg.new", SIGINT,
     {"/i " + kPackagePath + "QRVall.cfg: not applied, the run was stopped before; the file is "
      "still there"},
     "interrupted by SIGINT: the device is as it was before the run (no manager call finished)",
     {"QRVall.cfg"}, false},
    {"while an export is copied", true, {}, {"/e", "\\Temp\\out.xml"}, Hold::FirstStep,
     "files/Temp/out.xml.copy-", SIGINT,
     {"/e \\Temp\\out.xml: no export was written",
      "Tolvex.exe was stopped: 2 manager call(s) finished, 0 error(s), 0 warning(s)"},
     "interrupted by SIGINT: the device is as the last finished call left it (getConfiguration "
     "\\Temp\\CVConfiguration.xml)",
     {}, false},
    {"after the first of two package files", true, {"QRVall.cfg", "ZUMAROall.cfg"}, {},
     Hold::AfterOneApply, "slowed", SIGINT,
     {"applied " + kPackagePath + "QRVall.cfg and deleted it",
      "not applied: " + kPackagePath + "ZUMAROall.cfg is still there for the next start",
      "Tolvex.exe was stopped: 1 manager call(s) finished, 0 error(s), 0 warning(s)"},
     "interrupted by SIGINT: the device is as the last finished call left it "
     "(applyConfiguration " + kPackagePath + "QRVall.cfg)",
     {"ZUMAROall.cfg"}, true},
};

// The launcher slowed: it applies the first package file with the device's own launcher, then
// marks that it did and waits, as a launcher in the middle of a long run.
void slowTheLauncher(const ScenarioDevice& device) {
  fs::rename(device.file("Tolvex.exe"), device.file("Tolvex-real.exe"));
  const std::string script =
      "#!/bin/sh\n\"$(dirname \"$0\")/Tolvex-real.exe\" /i '" + kPackagePath + "QRVall.cfg'\n" +
      ": > " + shellQuoted((device.root() / "slowed").string()) + "\nexec sleep 60\n";
  writeHostFile(device.file("Tolvex.exe"), script);
  fs::permissions(device.file("Tolvex.exe"), fs::perms::owner_all, fs::perm_options::add);
}

// Whether a file below the root starts with `prefix` (a path from the root).
bool existsStartingWith(const fs::path& root, const std::string& prefix) {
  const fs::path start = root / prefix;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(start.parent_path(), error)) {
    if (entry.path().filename().string().rfind(start.filename().string(), 0) == 0) return true;
  }
  return false;
}

// The files below the root that a write cut short would leave.
std::vector<std::string> temporariesBelow(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    for (const char* mark : {".new", ".copy-", ".saving", ".tmp"}) {
      if (name.find(mark) != std::string::npos) found.push_back(name);
    }
  }
  return found;
}

// Starts `qrvdevice run ARGS` in a process group of its own, as a shell starts a job, with the
// output in the scratch folder and the file trace in `trace` when it is not empty.
pid_t startRun(const ScenarioDevice& device, const std::vector<std::string>& args,
               const std::string& trace) {
  const std::string out = (device.scratch() / "run.out").string();
  const std::string err = (device.scratch() / "run.err").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::setenv("QRV_DEVICE_ROOT", device.root().c_str(), 1);
    if (!trace.empty()) ::setenv("QRV_FILE_TRACE", trace.c_str(), 1);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    std::vector<std::string> words = {QRVDEVICE_PROGRAM, "run", "--"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(QRVDEVICE_PROGRAM, argv.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here, so that the group exists before the signal is sent
  return pid;
}

// Waits for the run to end, reading the file trace meanwhile (if any) so that no step waits
// on it any more; its exit code, or -1 when it did not end within a minute.
int finishRun(pid_t pid, const std::string& trace) {
  const int reader = trace.empty() ? -1 : ::open(trace.c_str(), O_RDWR | O_NONBLOCK);
  int status = 0;
  int ended = 0;
  for (int waited = 0; waited < 60000 && ended == 0; ++waited) {
    char buffer[65536];
    while (reader >= 0 && ::read(reader, buffer, sizeof buffer) > 0) {
    }
    ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (reader >= 0) ::close(reader);
  if (ended != pid) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

json settingsOf(const ScenarioDevice& device) {
  json state = device.state();
  for (const char* journal : {"calls", "messages", "report"}) state.erase(journal);
  return state;
}

// The settings of a new device after one apply of `document`.
json settingsAfterApplying(const std::string& document) {
  ScenarioDevice reference;
  reference.init();
  reference.writeFile("Temp/doc.xml", document);
  reference.ok({"run", "/i", "\\Temp\\doc.xml"});
  return settingsOf(reference);
}

class InterruptedRunRows : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedRunRows, SaysWhatStateTheDeviceIsInAndLeavesNoTemporary) {
  const InterruptCase& c = GetParam();
  ScenarioDevice device;
  device.init();
  if (c.pluginInstalled) {
    device.ok({"run", "/e", "\\Temp\\first.xml"});
    ASSERT_EQ(device.load(device.state().dump()).code, 0);  // the run's records cleared
  }
  for (const std::string& name : c.pushed) {
    device.writeFile(kPackageFolder + name, taskbarDocument(0));
  }
  const json before = settingsOf(device);
  std::string trace;
  if (c.hold == Hold::FirstStep) {
    trace = (device.scratch() / "trace").string();
    ASSERT_EQ(::mkfifo(trace.c_str(), 0600), 0);
  } else {
    slowTheLauncher(device);
  }

  const pid_t run = startRun(device, c.args, trace);
  bool held = false;
  for (int waited = 0; waited < 60000 && !held; ++waited) {
    held = existsStartingWith(device.root(), c.heldAt);
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(held) << "the launcher did not reach " << c.heldAt;
  ::kill(-run, c.signal);
  const int code = finishRun(run, trace);

  EXPECT_EQ(code, 128 + c.signal);
  const std::string out = readHostFile(device.scratch() / "run.out");
  for (const std::string& line : c.said) EXPECT_NE(out.find(line + "\n"), std::string::npos) << out;
  EXPECT_EQ(readHostFile(device.scratch() / "run.err"), "qrvdevice: " + c.state + "\n");
  EXPECT_EQ(temporariesBelow(device.root()), std::vector<std::string>{});

  for (const std::string& name : c.pushed) {
    const bool left = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
    EXPECT_EQ(device.exists(kPackageFolder + name), left) << name;
  }
  EXPECT_EQ(settingsOf(device), c.applied ? settingsAfterApplying(taskbarDocument(0)) : before);
}

INSTANTIATE_TEST_SUITE_P(, InterruptedRunRows, ::testing::ValuesIn(kCases),
                         RowsNamedBy<&InterruptCase::label>());

}  // namespace
