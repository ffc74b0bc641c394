// The emulator's commands: laying down a device, loading and showing its state, delivering
// package files, running the launcher and reading what the run reported.
#include "tools/qrvdevice/emulator/commands.h"

#include "platform/device.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "plugin/entry/component.h"
#include "tools/qrvdevice/state/device_state.h"
#include "tools/qrvdevice/emulator/run_account.h"
#include "tools/qrvdevice/state/state_json.h"
#include "tools/qrvdevice/emulator/summary.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The image's files, by their place in the image folder and on the device, as the build lays
// them out (the manifest in tools/qrvdevice/CMakeLists.txt).
struct ImageFile {
  const char* imagePath;
  const WCHAR* devicePath;
  bool optional = false;  // laid down only when the image holds it
};
const ImageFile kImageFiles[] = {
#include "tools/qrvdevice/emulator/image_manifest.inc"
};

const WCHAR* const kImageFolders[] = {WSTR("\\Windows"), WSTR("\\Temp"),
                                      WSTR("\\Program Files\\Agent\\Mirdak")};

const Text kComponentKey = qrvconfig::registrationKey();

int fail(const std::string& message) {
  std::cerr << "qrvdevice: " << message << "\n";
  return kExitFailed;
}

std::string rootForMessages() {
  std::error_code error;
  fs::path root = fs::absolute(device::rootDir(), error);
  return error ? device::rootDir() : root.lexically_normal().string();
}

// The folder that holds the built image: QRV_IMAGE_DIR, else "image" beside the folder of
// this program.
fs::path imageDir() {
  if (const char* configured = std::getenv("QRV_IMAGE_DIR")) {
    if (*configured) return fs::path(configured);
  }
  std::string own = device::programDir();
  return fs::path(own.empty() ? "." : own).parent_path() / "image";
}

// The host folder of the device's file system.
fs::path filesDir() {
  std::string host;
  if (device::hostPath(WSTR("\\"), host)) return fs::path(host);
  return fs::path(device::rootDir()) / "files";
}
fs::path stateDir() { return fs::path(device::statePath("lock")).parent_path(); }

// Only an emulated device keeps its file system in a folder of its own below the device root;
// where the device is the machine itself, its files are never wiped.
bool filesAreEmulated() {
  std::error_code error;
  fs::path root = fs::weakly_canonical(fs::absolute(device::rootDir(), error), error);
  if (error) return false;
  fs::path files = fs::weakly_canonical(fs::absolute(filesDir(), error), error);
  if (error || files == root) return false;
  fs::path relative = files.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

// A device has its registry file (emulated), or at least the plug-in's registration (where
// the registry is the system's).
bool deviceIsThere() {
  std::error_code error;
  if (fs::exists(fs::path(device::statePath("registry.reg")), error)) return true;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kComponentKey.c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// A root that names something other than a folder can hold no device; every command says so
// rather than that there is no device to work on.
device::Result rootCanHoldADevice() {
  std::error_code error;
  const fs::path root = device::rootDir();
  if (!fs::exists(root, error) || fs::is_directory(root, error)) return device::Result();
  const char* configured = std::getenv("QRV_DEVICE_ROOT");
  if (configured != nullptr && *configured != 0) {
    return device::Result::failure("QRV_DEVICE_ROOT names a file, not a device folder: " +
                                   rootForMessages());
  }
  return device::Result::failure("the device root names a file, not a device folder: " +
                                 rootForMessages() + " (QRV_DEVICE_ROOT names another)");
}

// Why there is no device to work on, as every command says it.
int noDevice() { return fail(findDevice("create one with: qrvdevice init").problem()); }

// What init may lay a device down on: a missing or an empty folder, or a device (which only
// --force replaces). A device is a folder that holds nothing but its two folders, `files/` and
// `state/` (real folders, not links to others), and either
//   - `state/` holds the registry file, which every device has from its init on; or
//   - it is what an init cut short, or a lost registry, leaves: `state/` holds nothing but
//     empty files (the locks), and every file below `files/` is one of the image's.
// Anything else is someone's folder, which init never empties nor adds to. The failure names
// the first thing found that no device holds.
device::Result mayHoldANewDevice() {
  const fs::path root = device::rootDir();
  std::error_code error;
  // Where the device is the machine itself, its files are the root's: no folder of its own to
  // look at. (Told by the names alone: a `files` that links elsewhere is looked at, and refused.)
  const fs::path files = fs::absolute(filesDir(), error).lexically_normal();
  const fs::path relative = files.lexically_relative(fs::absolute(root, error).lexically_normal());
  if (relative.empty() || relative == ".") return device::Result();
  if (!fs::exists(root, error)) return device::Result();
  auto notADevice = [&](const fs::path& what) {
    return device::Result::failure(
        rootForMessages() + " holds other files and is not a device (" +
        what.lexically_relative(root).generic_string() +
        "): init replaces only a device, and lays one down only in an empty or a new folder");
  };
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
    const fs::path name = entry.path().filename();
    if ((name != "files" && name != "state") || !entry.is_directory(error) ||
        entry.is_symlink(error)) {
      return notADevice(entry.path());
    }
  }
  if (error) {
    return device::Result::failure("cannot read " + rootForMessages() + ": " + error.message());
  }
  if (fs::is_regular_file(device::statePath("registry.reg"), error)) return device::Result();

  for (const fs::directory_entry& entry : fs::directory_iterator(stateDir(), error)) {
    if (!entry.is_regular_file(error) || entry.is_symlink(error) || entry.file_size(error) != 0) {
      return notADevice(entry.path());
    }
  }
  std::vector<fs::path> imageFiles;
  for (const ImageFile& file : kImageFiles) {
    std::string host;
    if (device::hostPath(file.devicePath, host)) {
      imageFiles.push_back(fs::path(host).lexically_normal());
    }
  }
  for (auto it = fs::recursive_directory_iterator(filesDir(), error); !error && it != fs::end(it);
       it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) continue;
    if (std::find(imageFiles.begin(), imageFiles.end(), it->path().lexically_normal()) ==
        imageFiles.end()) {
      return notADevice(it->path());
    }
  }
  return device::Result();
}

// Empties the device's files and the emulator's state, keeping the lock file, which the
// caller holds.
device::Result clearDevice() {
  std::error_code error;
  std::vector<fs::path> folders = {stateDir()};
  if (filesAreEmulated()) folders.push_back(filesDir());
  for (const fs::path& folder : folders) {
    if (!fs::exists(folder, error)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (folder == stateDir() && entry.path().filename() == "lock") continue;
      fs::remove_all(entry.path(), error);
      if (error) {
        return device::Result::failure("cannot remove " + entry.path().string() + ": " +
                                       error.message());
      }
    }
    if (error) {
      return device::Result::failure("cannot read " + folder.string() + ": " + error.message());
    }
  }
  return device::Result();
}

device::Result layDownImage() {
  fs::path image = imageDir();
  std::error_code error;
  for (const ImageFile& file : kImageFiles) {
    if (!file.optional && !fs::is_regular_file(image / file.imagePath, error)) {
      return device::Result::failure(
          "the device image has no " + std::string(file.imagePath) + " (looked in " +
          image.string() + "; build the device_image target or set QRV_IMAGE_DIR)");
    }
  }
  for (const WCHAR* folder : kImageFolders) {
    std::string host;
    if (!device::hostPath(folder, host) || (fs::create_directories(host, error), error)) {
      return device::Result::failure("cannot create the folder " + textToUtf8(folder) +
                                     " on the device");
    }
  }
  for (const ImageFile& file : kImageFiles) {
    if (file.optional && !fs::is_regular_file(image / file.imagePath, error)) continue;
    std::string host;
    if (!device::hostPath(file.devicePath, host) ||
        !fs::copy_file(image / file.imagePath, host, fs::copy_options::overwrite_existing,
                       error)) {
      return device::Result::failure("cannot copy " + std::string(file.imagePath) + " to " +
                                     textToUtf8(file.devicePath) +
                                     (error ? ": " + error.message() : std::string()));
    }
  }
  return device::Result();
}

// A plain file name of the package folder: no folder part, nothing that climbs.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("\\/\0", 3)) == std::string::npos;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  content = out.str();
  return !in.bad();
}

device::Result findDevice(const std::string& howToMakeOne) {
  if (device::Result root = rootCanHoldADevice(); !root) return root;
  if (deviceIsThere()) return device::Result();
  return device::Result::failure("no device at " + rootForMessages() + " (" + howToMakeOne + ")");
}

device::Result createDevice(const LoadableState& state) {
  device::Result made = layDownImage();
  if (made) made = registerPlugin();
  if (made) made = writeLoadableState(state);
  return made;
}

int commandInit(bool force) {
  if (device::Result root = rootCanHoldADevice(); !root) return fail(root.problem());
  // Looked at before anything is made, so that a folder refused is left as it was; and again
  // under the device lock below.
  if (device::Result free = mayHoldANewDevice(); !free) return fail(free.problem());
  std::error_code error;
  fs::create_directories(stateDir(), error);
  if (!error) fs::create_directories(filesDir(), error);
  if (error) return fail("cannot create the device at " + rootForMessages() + ": " + error.message());
  device::Lock lock;
  if (!lock.held()) return fail("cannot lock the device at " + rootForMessages());
  if (device::Result free = mayHoldANewDevice(); !free) return fail(free.problem());

  bool existing = deviceIsThere() || (filesAreEmulated() && !fs::is_empty(filesDir(), error));
  if (existing && !force) {
    return fail("a device already exists at " + rootForMessages() + " (use init --force to replace it)");
  }
  device::Result made = clearDevice();
  if (made) made = createDevice(defaultLoadableState());
  if (!made) return fail("init: " + made.problem());
  std::cout << "device created at " << rootForMessages() << "\n";
  return kExitOk;
}

int commandLoad(const std::string& stateFile) {
  std::string text;
  if (!readWholeFile(stateFile, text)) return fail("cannot read " + stateFile);
  LoadableState state;
  if (device::Result read = stateFromJson(text, state); !read) {
    return fail(stateFile + ": " + read.problem());
  }
  if (!deviceIsThere()) return noDevice();
  device::Lock lock;
  if (!lock.held()) return fail("cannot lock the device at " + rootForMessages());
  if (device::Result written = writeLoadableState(state); !written) {
    return fail("load: " + written.problem());
  }
  return kExitOk;
}

int commandShow(bool asJson) {
  if (!deviceIsThere()) return noDevice();
  DeviceState state;
  std::vector<std::string> notes;
  {
    // One consistent picture: no call of a running launcher changes it halfway.
    device::Lock lock;
    if (device::Result read = readDeviceState(state, notes); !read) return fail(read.problem());
  }
  for (const std::string& note : notes) std::cerr << "qrvdevice: " << note << "\n";
  std::cout << (asJson ? stateToJson(state) : stateSummary(state));
  return kExitOk;
}

int commandPush(const std::string& hostFile, const std::string& name) {
  if (!isPlainFileName(name)) {
    return fail("\"" + name + "\" is not a plain file name for the package folder");
  }
  std::error_code error;
  if (!fs::is_regular_file(hostFile, error)) return fail("cannot read " + hostFile);
  if (!deviceIsThere()) return noDevice();

  device::Lock lock;
  if (!lock.held()) return fail("cannot lock the device at " + rootForMessages());
  RegistryValue root;
  if (device::Result read = readRegistryValue(kPackageRootValue, root); !read) {
    return fail(read.problem());
  }
  if (root.kind != RegistryValue::Kind::Text) {
    return fail("the package root (APPS) is not set as a text on this device");
  }
  std::string devicePath = root.text + "\\Mirdak\\" + name;
  std::string host;
  if (!device::hostPath(textFromUtf8(devicePath).c_str(), host)) {
    return fail("the package folder " + devicePath + " is outside the device");
  }
  fs::create_directories(fs::path(host).parent_path(), error);
  std::string content;
  if (error || !readWholeFile(hostFile, content)) {
    return fail("cannot copy " + hostFile + " to " + devicePath +
                (error ? ": " + error.message() : std::string()));
  }
  // As the agent delivers a file: beside the target, synced and renamed into place, so that
  // the launcher, or the device after a power cut, finds no file or the whole of it.
  device::Result delivered = device::replaceHostFile(host, content);
  if (!delivered) return fail("cannot copy " + hostFile + " to " + devicePath + ": " + delivered.problem());
  std::cout << devicePath << "\n";
  return kExitOk;
}

// A tag that no other run has: the clock and two random numbers.
std::string newRunTag() {
  std::random_device random;
  std::ostringstream tag;
  tag << std::hex << std::chrono::system_clock::now().time_since_epoch().count() << "-"
      << random() << random();
  return tag.str();
}

// The report log's entries of the run with this tag, with their errors and warnings counted;
// lines of the log that cannot be read are said on standard error.
struct RunReport {
  std::vector<ReportEntry> entries;
  std::size_t errors = 0;
  std::size_t warnings = 0;
};
RunReport readRunReport(const std::string& tag) {
  std::vector<std::string> notes;
  RunReport report;
  report.entries = entriesOfRun(readReport(notes), tag);
  for (const std::string& note : notes) std::cerr << "qrvdevice: " << note << "\n";
  for (const ReportEntry& entry : report.entries) {
    report.errors += entry.errors.size();
    report.warnings += entry.warnings.size();
  }
  return report;
}

// Removes what a launcher that was ended in the middle of a write left half written.
void removeLeftovers() {
  device::Lock lock;  // no call of the device is writing one meanwhile
  device::Result removed = lock.held() ? device::removeLeftoverTemporaries() : lock.status();
  if (!removed) std::cerr << "qrvdevice: " << removed.problem() << "\n";
}

// After a run that a request to stop cut short: what the calls that finished did, and in
// what state they left the device; the exit code a shell gives a program that the signal ended.
int tellInterruptedRun(const RunAccount& account, const std::string& tag,
                       const device::Interrupt& interrupt) {
  removeLeftovers();
  const RunReport report = readRunReport(tag);
  std::cout << reportLines(report.entries);
  for (const AccountLine& line : account.tell(report.entries, RunEnd::Interrupted)) {
    std::cout << line.text << "\n";
  }
  std::cout << "Tolvex.exe was stopped: " << report.entries.size()
            << " manager call(s) finished, " << report.errors << " error(s), " << report.warnings
            << " warning(s)\n";
  std::string state = "the device is as it was before the run (no manager call finished)";
  if (!report.entries.empty()) {
    const ReportEntry& last = report.entries.back();
    state = "the device is as the last finished call left it (" + last.call +
            (last.file.empty() ? "" : " " + last.file) + ")";
  }
  std::cerr << "qrvdevice: interrupted by " << interrupt.name << ": " << state << "\n";
  return 128 + interrupt.signal;
}

int commandRun(const std::vector<std::string>& args, const std::string* rawLine, bool strict) {
  if (!deviceIsThere()) return noDevice();
  // One run of the launcher at a time, from the look at the package folder before it to the
  // account after it: another run's files and calls are never told as this one's.
  device::RunLock runLock;
  if (!runLock.held()) return fail("cannot lock the device at " + rootForMessages());
  if (runLock.waited()) {
    std::cout << "waited for another run of the launcher on this device to end\n";
  }
  std::optional<RunAccount> account;
  {
    device::Lock lock;
    if (!lock.held()) return fail("cannot lock the device at " + rootForMessages());
    if (device::Result cleared = clearRunRecords(); !cleared) return fail(cleared.problem());
    account.emplace(args, rawLine);
  }
  // What the run's manager calls log carries its tag; a launcher started by other means
  // meanwhile logs under its own.
  const std::string tag = newRunTag();
  device::setRunTag(tag);
  // A Ctrl-C reaches the launcher too, which ends at once; this process waits for it and
  // then says what the calls that finished left on the device.
  device::InterruptScope interrupts;
  int code = device::runDeviceProgram(WSTR("\\Tolvex.exe"), args, rawLine);
  device::setRunTag("");
  if (device::Interrupt interrupt = interrupts.arrived()) {
    return tellInterruptedRun(*account, tag, interrupt);
  }
  if (code < 0) return fail("cannot run \\Tolvex.exe on the device at " + rootForMessages());
  if (code >= 128) {
    removeLeftovers();
    return fail("\\Tolvex.exe was ended by signal " + std::to_string(code - 128));
  }
  if (code != 0) return fail("\\Tolvex.exe ended with exit code " + std::to_string(code));

  const RunReport report = readRunReport(tag);
  std::cout << reportLines(report.entries);
  const std::vector<AccountLine> told = account->tell(report.entries);
  for (const AccountLine& line : told) std::cout << line.text << "\n";
  std::cout << "Tolvex.exe ran: " << report.entries.size() << " manager call(s), "
            << report.errors << " error(s), " << report.warnings << " warning(s)\n";
  if (!strict) return kExitOk;
  if (report.errors > 0) {
    return fail("the run reported " + std::to_string(report.errors) + " error(s) (--strict)");
  }
  for (const AccountLine& line : told) {
    if (line.undone) return fail(line.text + " (--strict)");
  }
  return kExitOk;
}

int commandReport() {
  if (!deviceIsThere()) return noDevice();
  std::vector<std::string> notes;
  std::vector<ReportEntry> report = readReport(notes);
  for (const std::string& note : notes) std::cerr << "qrvdevice: " << note << "\n";
  std::cout << reportLines(report);
  return kExitOk;
}

int commandPath(const std::string& devicePath) {
  if (device::Result root = rootCanHoldADevice(); !root) return fail(root.problem());
  std::string host;
  if (!device::hostPath(textFromUtf8(devicePath).c_str(), host)) {
    return fail(devicePath + " climbs above the device's root and names nothing");
  }
  std::cout << host << "\n";
  return kExitOk;
}
