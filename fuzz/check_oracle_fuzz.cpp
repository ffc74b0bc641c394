// Fuzz target: the pre-flight check held against the device. Each input is a configuration
// document; `qrvdevice check`'s judgement of it (run in this process on a scratch device, as
// the tool runs it) is set beside a real apply of the same document through the configuration
// manager's applyConfiguration entry, loaded from a device of the same state.
//
// After every input:
// - what the check says the device holds after the delivery is what the real apply left;
// - every element that the check says stores a value and that carries no error or warning
//   holds that value after the real apply, and one whose value the real apply did not leave
//   carries an error or a warning;
// - no finding shows the text of a password the document sets.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_device.h"
#include "manager/config_manager.h"
#include "platform/library.h"
#include "tools/qrvdevice/admin/check.h"
#include "tools/qrvdevice/state/device_state.h"
#include "tools/qrvdevice/state/state_json.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The state both devices start from: the defaults, the selector's window, a few applications
// and hotkeys, so that frames find records to change.
const char kStartState[] = R"({
  "applications": [{"title": "Mail", "executable": "\\Windows\\mail.exe"},
                   {"title": "Notes"}, {"title": "Maps", "runAtStartup": 1}],
  "hotkeys": [{"keyCode": 65, "modifiers": 2, "action": 2, "data": 0},
              {"keyCode": 180, "modifiers": 0, "action": 3, "data": 1}],
  "windows": [{"class": "Application Selector", "title": "Application Selector"}]
})";

struct Fixture {
  fs::path root;  // the device that the real apply runs on
  ApplyConfigurationFn apply = nullptr;
  std::string registryBefore;
  LoadableState state;
  std::unique_ptr<ScratchDevice> scratch;  // the check's own, made once
};
Fixture fixture;

void setUp() {
  device::Result read = stateFromJson(kStartState, fixture.state);
  FUZZ_CHECK(read.ok(), "the start state reads: " + read.problem());

  fixture.root = fuzzdevice::create("check-oracle");
  const fs::path image = QRV_IMAGE_DIR;
  fs::create_directories(fixture.root / "files" / "Windows");
  fs::create_directories(fixture.root / "files" / "Temp");
  for (const char* file : {"Windows/CVConfigManager.1.0.dll", "Windows/HZKCORE.dll"}) {
    fs::copy_file(image / file, fixture.root / "files" / file);
  }
  fs::copy_file(image / "QRVConfig.dll", fixture.root / "files" / "Windows" / "QRVConfig.dll");
  {
    device::Lock lock;
    device::Result made = registerPlugin();
    if (made) made = writeLoadableState(fixture.state);
    FUZZ_CHECK(made.ok(), "the fuzz device is set up: " + made.problem());
  }
  fixture.registryBefore = fuzzdevice::readFile(fixture.root / "state" / "registry.reg");
  // Loaded once and kept: a library unloaded would take its coverage counters with it.
  HMODULE manager = LoadLibraryW(WSTR("\\Windows\\CVConfigManager.1.0.dll"));
  FUZZ_CHECK(manager != nullptr, "the manager loads from the fuzz device");
  fixture.apply = reinterpret_cast<ApplyConfigurationFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(manager, kApplyConfigurationEntry)));
  FUZZ_CHECK(fixture.apply != nullptr, "the manager has applyConfiguration");
}

// The real apply: the document through the manager's entry, on the fuzz device put back in
// its start state; the device's state after it, as `show --json` writes it.
json realApply(const std::string& content) {
  device::RootScope here(fixture.root.string());
  fuzzdevice::replaceFile(fixture.root / "state" / "registry.reg", fixture.registryBefore);
  device::Result cleared = clearRunRecords();
  FUZZ_CHECK(cleared.ok(), cleared.problem());  // the journals would grow with every input
  fuzzdevice::replaceFile(fixture.root / "files" / "Temp" / "in.cfg", content);
  fixture.apply(WSTR("\\Temp\\in.cfg"));
  DeviceState after;
  std::vector<std::string> notes;
  device::Result read = readDeviceState(after, notes);
  FUZZ_CHECK(read.ok(), "the device state reads: " + read.problem());
  return json::parse(stateToJson(after));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);

  CheckResult result;
  {
    if (!fixture.scratch) {
      fixture.scratch = std::make_unique<ScratchDevice>();
      FUZZ_CHECK(fixture.scratch->create(defaultLoadableState()).ok(),
                 "the check's scratch device is made");
    }
    device::RootScope there(fixture.scratch->path().string());
    CheckDevice target{"the fuzz device", fixture.state};
    device::Result checked = checkDocument(*fixture.scratch, "in.cfg", content, target, result);
    FUZZ_CHECK(checked.ok(), "the check runs: " + checked.problem());
  }
  const json after = realApply(content);

  const json checked = json::parse(stateToJson(result.after));
  for (const char* field :
       {"settings", "viewSettings", "password", "applications", "hotkeys", "errorPages"}) {
    FUZZ_CHECK(checked[field] == after[field],
               std::string("the check's device after the delivery is the real one: ") + field +
                   " is " + checked[field].dump() + ", really " + after[field].dump());
  }

  std::set<std::size_t> flagged;
  for (const Finding& f : result.findings) {
    if (f.severity != Severity::Note) flagged.insert(f.line);
  }
  for (const ElementVerdict& verdict : result.elements) {
    FUZZ_CHECK(!verdict.target.empty(), "a verdict names where its value went");
    const json::json_pointer pointer(verdict.target);
    const bool held = after.contains(pointer) && after.at(pointer) == verdict.value;
    const std::string where = "line " + std::to_string(verdict.at.line) + " " + verdict.target;
    if (!held) {
      FUZZ_CHECK(flagged.count(verdict.at.line) != 0,
                 where + ": the device does not hold what the element says, and check is silent");
    }
    if (verdict.secret && verdict.value.is_string()) {
      const std::string secret = verdict.value.get<std::string>();
      if (secret.size() < 4) continue;  // a short text may stand in a message by chance
      for (const Finding& f : result.findings) {
        FUZZ_CHECK(f.message.find(secret) == std::string::npos,
                   where + ": a finding shows the password: " + f.message);
      }
    }
  }
  return 0;
}
