// `qrvdevice plan`: what applying a document would change. The real launcher, manager, plug-in
// and settings library apply it to a throwaway copy of the device (or to a device made from a
// state file), and the states before and after are compared; the device itself is only read.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/device.h"
#include "platform/process.h"
#include "tools/qrvdevice/admin/admin_commands.h"
#include "tools/qrvdevice/admin/documents.h"
#include "tools/qrvdevice/admin/fleet.h"
#include "tools/qrvdevice/admin/scratch_device.h"
#include "tools/qrvdevice/emulator/commands.h"
#include "tools/qrvdevice/state/device_state.h"
#include "tools/qrvdevice/state/state_diff.h"
#include "tools/qrvdevice/state/state_json.h"
#include "tools/qrvdevice/emulator/summary.h"

namespace fs = std::filesystem;

namespace {

// The changes the document asks for, apart from the steps the device takes of its own.
std::size_t documentChanges(const std::vector<StateChange>& changes) {
  // Counts only the entries not marked deviceStep. For example, 5 changes of which 2 are device
  // steps give 3.
  return static_cast<std::size_t>(std::count_if(changes.begin(), changes.end(),
                                                [](const StateChange& c) { return !c.deviceStep; }));
}

// "3 change(s)", "no changes", and the device's own steps when it took one.
std::string changesText(const std::vector<StateChange>& changes) {
  // For example, 5 changes with 2 device steps give "3 change(s) (+2 the device makes of its
  // own)". 1 change that is a device step gives "no changes (+1 the device makes of its own)".
  const std::size_t own = documentChanges(changes);
  const std::size_t steps = changes.size() - own;
  return (own == 0 ? std::string("no changes") : std::to_string(own) + " change(s)") +
         (steps == 0 ? std::string()
                     : " (+" + std::to_string(steps) + " the device makes of its own)");
}

// "3 change(s), 0 error(s), 1 warning(s), a second delivery changes nothing": what one plan
// comes to, for one device.
std::string planSummary(const std::vector<StateChange>& changes, std::size_t errors,
                        std::size_t warnings, const std::vector<StateChange>& redelivery) {
  // The redelivery count uses size(), so it includes device steps as well.
  return changesText(changes) + ", " + std::to_string(errors) + " error(s), " +
         std::to_string(warnings) + " warning(s), " +
         (redelivery.empty()
              ? std::string("a second delivery changes nothing")
              : std::to_string(redelivery.size()) + " change(s) at a second delivery");
}

// The document's place on the throwaway device: \Temp and its own file name, when that is a
// plain one.
std::string importPathFor(const std::string& file) {
  // Only the last path part is kept. It counts as plain when it is non-empty, under 100
  // characters, holds no slash, backslash or quote, and does not start with a dot. So
  // "docs/setup.xml" gives "\Temp\setup.xml", and ".setup.xml" gives "\Temp\plan.xml".
  std::string name = fs::path(file).filename().string();
  bool plain = !name.empty() && name.size() < 100 &&
               name.find_first_of("\\/\"") == std::string::npos && name[0] != '.';
  return "\\Temp\\" + (plain ? name : std::string("plan.xml"));
}

// Writes the message to stderr and returns kExitFailed, so each caller can fail with a single
// return.
int failed(const std::string& message) {
  std::cerr << "qrvdevice: " << message << "\n";
  return kExitFailed;
}

// Plans one document on a throwaway copy of the device, or on a device made from `state` when
// `stateFile` names its file; adds the run's errors to `errors`.
int planOne(const std::string& file, const std::string& bytes, const std::string* stateFile,
            const LoadableState& state, bool asJson, std::size_t& errorCount) {
  // When `stateFile` is given, the device is built from `state`. Otherwise it copies the device
  // root, and `state` is not used.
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
  // One delivery places the bytes at the host path of importPath, clears the run records, and runs
  // the launcher with "/i" and that path. It then reads the scratch device's state into `after`.
  // The same lambda runs twice on the same scratch device.
  auto deliver = [&](DeviceState& after) {
    std::string host;
    std::error_code error;
    // The comma operator runs create_directories with an error_code and then tests that code, so a
    // folder that cannot be made fails without throwing.
    if (!device::hostPath(textFromUtf8(importPath).c_str(), host) ||
        (fs::create_directories(fs::path(host).parent_path(), error), error)) {
      return device::Result::failure("cannot place the document on the throwaway device");
    }
    std::ofstream(host, std::ios::binary) << bytes;
    std::vector<std::string> notes;
    if (device::Result cleared = clearRunRecords(); !cleared) return cleared;
    // Any non-zero exit code of the launcher counts as a failed delivery.
    if (device::runDeviceProgram(WSTR("\\Tolvex.exe"), {"/i", importPath}, nullptr) != 0) {
      return device::Result::failure(
          "\\Tolvex.exe could not apply the document on the throwaway device");
    }
    return readDeviceState(after, notes);
  };

  // Runs in order: read the state before, deliver once into `after`, deliver again into `again`.
  // The first failure skips every later step.
  DeviceState before, after, again;
  std::vector<std::string> notes;
  device::Result delivered = readDeviceState(before, notes);
  if (delivered) delivered = deliver(after);
  if (delivered) delivered = deliver(again);
  if (!delivered) return failed(delivered.problem());
  // `changes` compares the states before and after the first delivery. `redelivery` compares the
  // first and second deliveries, so an empty list means a second delivery changes nothing.
  std::vector<StateChange> changes = stateChanges(before, after);
  std::vector<StateChange> redelivery = stateChanges(after, again);
  std::size_t errors = 0, warnings = 0;
  // Errors and warnings are counted only from the report read after the first delivery, not from
  // the second.
  for (const ReportEntry& entry : after.report) {
    errors += entry.errors.size();
    warnings += entry.warnings.size();
  }
  // Each document prints its own JSON object, so several documents give several objects one after
  // another. Passwords are hidden in both states.
  if (asJson) {
    using Json = nlohmann::ordered_json;
    auto changeList = [](const std::vector<StateChange>& list) {
      Json out = Json::array();
      for (const StateChange& change : list) {
        // The sign is stored as a one-character string.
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
    // The replace handler swaps invalid UTF-8 for a replacement character, where dump would
    // otherwise throw.
    std::cout << out.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    // JSON mode adds the errors too, so the exit code of commandPlan reflects them.
    errorCount += errors;
    return kExitOk;
  }
  // Lists the change lines, then the report, then any second-delivery changes indented, and last
  // the summary line.
  for (const StateChange& change : changes) std::cout << change.line << "\n";
  std::cout << reportLines(after.report);
  if (!redelivery.empty()) {
    std::cout << "a second delivery would change again:\n";
    for (const StateChange& change : redelivery) std::cout << "  " << change.line << "\n";
  }
  std::cout << "plan: " << planSummary(changes, errors, warnings, redelivery) << " (" << file
            << " applied to a copy of "
            << (stateFile != nullptr ? "a device made from " + *stateFile
                                     : std::string("the device"))
            << "; the device is not touched)\n";
  errorCount += errors;
  return kExitOk;
}

// The plan of a document on every device of a fleet: a line per device, then the elements
// whose effect differs between devices.
int planOnFleet(const DocumentFile& document, const std::vector<FleetDevice>& fleet, bool asJson,
                std::size_t& errorCount) {
  using Json = nlohmann::ordered_json;
  auto lines = [](const std::vector<StateChange>& list) {
    Json out = Json::array();
    for (const StateChange& change : list) out.push_back(change.line);
    return out;
  };
  // Each device's line is written as its plan is made: a fleet is never held whole.
  std::size_t devices = 0, changes = 0, errors = 0, warnings = 0;
  // The JSON is written as a stream: the opening goes out before planning, each device is appended
  // by onDevice, and the differences close the object.
  if (asJson) std::cout << "{\"file\": " << Json(document.name).dump() << ", \"devices\": [";
  // Totals count only the document's own changes, not device steps, while the per-device summary
  // still shows the steps.
  auto onDevice = [&](const DevicePlan& device) {
    changes += documentChanges(device.changes);
    errors += device.errors.size();
    warnings += device.warnings.size();
    if (asJson) {
      Json line = {{"device", device.device},
                   {"changes", lines(device.changes)},
                   {"errors", device.errors},
                   {"warnings", device.warnings},
                   {"redelivery", lines(device.redelivery)}};
      // `devices` is still the count before this device, so only the first entry is written
      // without a leading comma.
      std::cout << (devices ? ",\n  " : "\n  ")
                << line.dump(-1, ' ', false, Json::error_handler_t::replace);
    } else {
      std::cout << device.device << ": "
                << planSummary(device.changes, device.errors.size(), device.warnings.size(),
                               device.redelivery)
                << "\n";
    }
    ++devices;
  };
  std::vector<FleetDifference> differences;
  if (device::Result planned = planFleet(document.bytes, fleet, onDevice, differences);
      !planned) {
    // Closes the device array and the object, so the partial JSON already written stays well
    // formed before the failure is reported.
    if (asJson) std::cout << "]}\n";
    return failed("cannot plan " + document.name + ": " + planned.problem());
  }
  // Errors are added only after planning succeeded; a failed plan returns kExitFailed instead.
  errorCount += errors;
  if (asJson) {
    Json list = Json::array();
    for (const FleetDifference& difference : differences) {
      Json effects = Json::array();
      for (const auto& [effect, where] : difference.effects) {
        effects.push_back({{"effect", effect}, {"devices", where}});
      }
      list.push_back(
          {{"line", difference.line}, {"element", difference.what}, {"effects", effects}});
    }
    // The differences follow the device array in the same object.
    std::cout << "\n], \"differences\": "
              << list.dump(2, ' ', false, Json::error_handler_t::replace) << "}\n";
    return kExitOk;
  }
  // Lists at most five names. For example, devices a to g give "a, b, c, d, e, ...".
  auto names = [](const std::vector<std::string>& where) {
    std::string text;
    for (std::size_t k = 0; k < where.size(); ++k) {
      if (k == 5) return text + ", ...";
      text += (k ? ", " : "") + where[k];
    }
    return text;
  };
  for (const FleetDifference& difference : differences) {
    std::cout << "line " << difference.line << ", " << difference.what << ": ";
    for (std::size_t k = 0; k < difference.effects.size(); ++k) {
      const auto& [effect, where] = difference.effects[k];
      std::cout << (k ? ", " : "") << effect << " on " << where.size()
                << (k ? "" : (where.size() == 1 ? " device" : " devices")) << " ("
                << names(where) << ")";
    }
    std::cout << "\n";
  }
  // The change count here excludes device steps, because `changes` was summed from
  // documentChanges.
  std::cout << "plan: " << document.name << " on " << devices << " device(s): " << changes
            << " change(s), " << errors << " error(s), " << warnings << " warning(s); "
            << differences.size()
            << " element(s) act differently between devices (the devices are not touched)\n";
  return kExitOk;
}

}  // namespace

// The target is resolved first: a state file, a fleet folder, or the device found by findDevice. A
// state file or folder that cannot be used gives kExitUsage. A fleet that cannot be read, or a
// missing device, gives kExitFailed.
int commandPlan(const std::vector<std::string>& files, const Target& target, bool asJson) {
  LoadableState state;
  std::vector<FleetDevice> fleet;
  if (target.kind == Target::Kind::StateFile) {
    if (device::Result read = readStateFile(target.path, state); !read) {
      std::cerr << "qrvdevice: " << read.problem() << "\n";
      return kExitUsage;
    }
  } else if (target.kind == Target::Kind::Fleet) {
    if (device::Result folder = fleetFolder(target.path); !folder) {
      std::cerr << "qrvdevice: " << folder.problem() << "\n";
      return kExitUsage;
    }
    if (device::Result read = readFleet(target.path, fleet); !read) return failed(read.problem());
    for (const FleetDevice& device : fleet) {
      // Notes about exports go to stderr in text mode only.
      if (!device.note.empty() && !asJson) {
        std::cerr << "qrvdevice: " << device.name << ": " << device.note << "\n";
      }
    }
  } else if (device::Result found =
                 findDevice("create one with: qrvdevice init, or plan with --state");
             !found) {
    return failed(found.problem());
  }

  // Documents are read after the target, so a bad target is reported before a bad document. A
  // document that cannot be read gives kExitUsage.
  std::vector<DocumentFile> documents;
  if (device::Result read = readDocuments(files, documents); !read) {
    std::cerr << "qrvdevice: " << read.problem() << "\n";
    return kExitUsage;
  }
  std::size_t errors = 0;
  for (const DocumentFile& document : documents) {
    // Documents are planned in turn, and the first non-OK code stops the remaining ones.
    int code = target.kind == Target::Kind::Fleet
                   ? planOnFleet(document, fleet, asJson, errors)
                   : planOne(document.name, document.bytes,
                             target.kind == Target::Kind::StateFile ? &target.path : nullptr,
                             state, asJson, errors);
    if (code != kExitOk) return code;
  }
  // The total line appears only when there is more than one document and the output is text.
  if (documents.size() > 1 && !asJson) {
    std::cout << "plan: " << documents.size() << " document(s), " << errors << " error(s)\n";
  }
  // Each plan returns kExitOk even when its document has errors. The errors counted across all
  // documents make the exit code kExitFailed here.
  return errors > 0 ? kExitFailed : kExitOk;
}
