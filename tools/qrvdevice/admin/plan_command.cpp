// `qrvdevice plan`: what applying a document would change. The real launcher, manager, plug-in
// and settings library apply it to a throwaway copy of the device (or to a device made from a
// state file), and the states before and after are compared; the device itself is only read.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/device.h"
#include "platform/process.h"
#include "tools/qrvdevice/admin/admin_commands.h"
#include "tools/qrvdevice/admin/scratch_device.h"
#include "tools/qrvdevice/emulator/commands.h"
#include "tools/qrvdevice/state/device_state.h"
#include "tools/qrvdevice/state/state_diff.h"
#include "tools/qrvdevice/state/state_json.h"
#include "tools/qrvdevice/emulator/summary.h"

namespace fs = std::filesystem;

namespace {

// The document's place on the throwaway device: \Temp and its own file name, when that is a
// plain one.
std::string importPathFor(const std::string& file) {
  std::string name = fs::path(file).filename().string();
  bool plain = !name.empty() && name.size() < 100 &&
               name.find_first_of("\\/\"") == std::string::npos && name[0] != '.';
  return "\\Temp\\" + (plain ? name : std::string("plan.xml"));
}

int failed(const std::string& message) {
  std::cerr << "qrvdevice: " << message << "\n";
  return kExitFailed;
}

}  // namespace

int commandPlan(const std::string& file, const std::string* stateFile, bool asJson) {
  std::string bytes;
  if (!readWholeFile(file, bytes)) {
    std::cerr << "qrvdevice: cannot read " << file << "\n";
    return kExitUsage;
  }
  LoadableState state;
  if (stateFile != nullptr) {
    std::string text, problem;
    if (!readWholeFile(*stateFile, text)) {
      std::cerr << "qrvdevice: cannot read " << *stateFile << "\n";
      return kExitUsage;
    }
    if (!stateFromJson(text, state, problem)) {
      std::cerr << "qrvdevice: " << *stateFile << ": " << problem << "\n";
      return kExitUsage;
    }
  } else if (!deviceExists()) {
    return failed("no device at " + deviceRoot() +
                  " (create one with: qrvdevice init, or plan with --state)");
  }

  ScratchDevice scratch;
  if (stateFile != nullptr) {
    if (device::Result made = scratch.create(state); !made) {
      return failed("cannot make a device from " + *stateFile + ": " + made.problem());
    }
  } else if (device::Result copied = scratch.copyOf(device::rootDir()); !copied) {
    return failed(copied.problem());
  }

  // One delivery of the document, as the agent delivers it and the launcher applies it: the
  // device's state after it, and its report.
  const std::string importPath = importPathFor(file);
  auto deliver = [&](DeviceState& after, std::string& problem) {
    std::string host;
    std::error_code error;
    if (!device::hostPath(textFromUtf8(importPath).c_str(), host) ||
        (fs::create_directories(fs::path(host).parent_path(), error), error)) {
      problem = "cannot place the document on the throwaway device";
      return false;
    }
    std::ofstream(host, std::ios::binary) << bytes;
    std::vector<std::string> notes;
    if (!clearRunRecords(problem)) return false;
    if (device::runDeviceProgram(WSTR("\\Tolvex.exe"), {"/i", importPath}, nullptr) != 0) {
      problem = "\\Tolvex.exe could not apply the document on the throwaway device";
      return false;
    }
    return readDeviceState(after, notes, problem);
  };

  DeviceState before, after, again;
  std::vector<std::string> notes;
  std::string problem;
  if (!readDeviceState(before, notes, problem) || !deliver(after, problem) ||
      !deliver(again, problem)) {
    return failed(problem);
  }
  std::vector<StateChange> changes = stateChanges(before, after);
  std::vector<StateChange> redelivery = stateChanges(after, again);
  std::size_t errors = 0, warnings = 0;
  for (const ReportEntry& entry : after.report) {
    errors += entry.errors.size();
    warnings += entry.warnings.size();
  }
  if (asJson) {
    using Json = nlohmann::ordered_json;
    auto changeList = [](const std::vector<StateChange>& list) {
      Json out = Json::array();
      for (const StateChange& change : list) {
        out.push_back({{"change", std::string(1, change.sign)},
                       {"kind", change.kind},
                       {"subject", change.subject},
                       {"text", change.line}});
      }
      return out;
    };
    Json errorList = Json::array(), warningList = Json::array();
    for (const ReportEntry& entry : after.report) {
      for (const std::string& e : entry.errors) errorList.push_back(e);
      for (const std::string& w : entry.warnings) warningList.push_back(w);
    }
    Json out = {{"file", file},
                {"importedAs", importPath},
                {"before", Json::parse(stateToJson(before, Password::Hidden))},
                {"after", Json::parse(stateToJson(after, Password::Hidden))},
                {"changes", changeList(changes)},
                {"errors", errorList},
                {"warnings", warningList},
                {"redelivery", changeList(redelivery)}};
    std::cout << out.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    return kExitOk;
  }
  for (const StateChange& change : changes) std::cout << change.line << "\n";
  std::cout << reportLines(after.report);
  if (!redelivery.empty()) {
    std::cout << "a second delivery would change again:\n";
    for (const StateChange& change : redelivery) std::cout << "  " << change.line << "\n";
  }
  std::cout << "plan: "
            << (changes.empty() ? std::string("no changes")
                                : std::to_string(changes.size()) + " change(s)")
            << ", " << errors << " error(s), " << warnings << " warning(s), "
            << (redelivery.empty() ? std::string("a second delivery changes nothing")
                                   : std::to_string(redelivery.size()) +
                                         " change(s) at a second delivery")
            << " (" << file
            << " applied to a copy of "
            << (stateFile != nullptr ? "a device made from " + *stateFile
                                     : std::string("the device"))
            << "; the device is not touched)\n";
  return kExitOk;
}
