// `qrvdevice check`: the findings of documents for the device, or the fleet, they are meant for.
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "platform/device.h"
#include "tools/qrvdevice/admin/admin_commands.h"
#include "tools/qrvdevice/admin/check.h"
#include "tools/qrvdevice/admin/documents.h"
#include "tools/qrvdevice/admin/fleet.h"
#include "tools/qrvdevice/emulator/commands.h"
#include "tools/qrvdevice/state/device_state.h"

namespace {

// Bad arguments, an unreadable target or unreadable documents give the usage code; failures while
// checking give the general failure code.
int usageFailure(const std::string& message) {
  std::cerr << "qrvdevice: " << message << "\n";
  return kExitUsage;
}

int failed(const std::string& message) {
  std::cerr << "qrvdevice: " << message << "\n";
  return kExitFailed;
}

struct Counts {
  std::size_t errors = 0, warnings = 0, notes = 0;
  void add(const std::vector<Finding>& findings) {
    errors += countOf(findings, Severity::Error);
    warnings += countOf(findings, Severity::Warning);
    notes += countOf(findings, Severity::Note);
  }
  std::string text() const {
    return std::to_string(errors) + " error(s), " + std::to_string(warnings) + " warning(s), " +
           std::to_string(notes) + " note(s)";
  }
};

// A fleet's findings: each once, with the devices it holds on when it does not hold on all.
int checkOnFleet(const DocumentFile& document, const std::vector<FleetDevice>& fleet,
                 bool asJson, Counts& total, nlohmann::ordered_json& json) {
  std::vector<std::pair<std::string, CheckResult>> results;
  if (device::Result checked = checkFleet(document.name, document.bytes, fleet, results); !checked) {
    return failed("cannot check " + document.name + ": " + checked.problem());
  }
  using Key = std::tuple<std::size_t, std::size_t, int, std::string, std::string>;
  // The key is the whole finding, so a finding that is identical on several devices collapses into
  // one group, and the map order sorts groups by line, then column, then severity.
  std::map<Key, std::pair<Finding, std::vector<std::string>>> grouped;
  for (const auto& [device, result] : results) {
    for (const Finding& finding : result.findings) {
      auto& group = grouped[{finding.line, finding.column, static_cast<int>(finding.severity),
                             finding.code, finding.message}];
      // The first device's finding is kept as the group's finding; later devices only add their
      // names.
      if (group.second.empty()) group.first = finding;
      group.second.push_back(device);
    }
  }
  std::vector<Finding> findings;
  for (auto& [key, group] : grouped) {
    Finding finding = group.first;
    // The device list is added only when the finding holds on some devices but not all. Names stop
    // after 8: on 10 of 12 devices, eight names are shown, then ", ...".
    if (group.second.size() < results.size()) {
      std::string names;
      for (std::size_t k = 0; k < group.second.size(); ++k) {
        if (k == 8) {
          names += ", ...";
          break;
        }
        names += (k ? ", " : "") + group.second[k];
      }
      finding.message += " (on " + std::to_string(group.second.size()) + " of " +
                         std::to_string(results.size()) + " devices: " + names + ")";
    }
    if (asJson) {
      // The item is built through findingsJson for this one finding, so its fields match the
      // per-document form; its "devices" array lists every device, uncapped.
      nlohmann::ordered_json item = nlohmann::ordered_json::parse(
          findingsJson(document.name, {finding}))[0];
      item["devices"] = group.second;
      json.push_back(item);
    }
    findings.push_back(finding);
  }
  sortFindings(findings);
  Counts counts;
  counts.add(findings);
  total.errors += counts.errors;
  total.warnings += counts.warnings;
  total.notes += counts.notes;
  if (!asJson) {
    std::cout << findingLines(document.name, findings) << document.name << ": " << counts.text()
              << " on " << results.size() << " device(s)\n";
  }
  // Success is returned even with errors; they reach the exit code through `total`.
  return kExitOk;
}

}  // namespace

int commandCheck(const std::vector<std::string>& files, const Target& target, bool asJson) {
  // With no target given, documents are checked against a new device.
  CheckDevice device{"a new device", defaultLoadableState()};
  std::vector<FleetDevice> fleet;
  if (target.kind == Target::Kind::StateFile) {
    if (device::Result read = readStateFile(target.path, device.state); !read) {
      return usageFailure(read.problem());
    }
    device.description = "the device of " + target.path;
  } else if (target.kind == Target::Kind::Device) {
    if (device::Result found = findDevice("create one with: qrvdevice init"); !found) {
      return failed(found.problem());
    }
    DeviceState state;
    std::vector<std::string> notes;
    // The lock lasts only until this branch ends, so the device is held while its state is read
    // and not during the checks.
    device::Lock lock;
    if (device::Result read = readDeviceState(state, notes); !read) {
      return failed("cannot read the device: " + read.problem());
    }
    device.state = state;
    device.description = "the device";
  } else if (target.kind == Target::Kind::Fleet) {
    if (device::Result folder = fleetFolder(target.path); !folder) {
      return usageFailure(folder.problem());
    }
    if (device::Result read = readFleet(target.path, fleet); !read) return failed(read.problem());
    for (const FleetDevice& device : fleet) {
      // A device's note is reported but does not stop the check.
      if (!device.note.empty()) std::cerr << "qrvdevice: " << device.name << ": " << device.note << "\n";
    }
  }

  std::vector<DocumentFile> documents;
  // Documents are read after the target, so a bad target is reported first.
  if (device::Result read = readDocuments(files, documents); !read) {
    return usageFailure(read.problem());
  }

  Counts total;
  nlohmann::ordered_json json = nlohmann::ordered_json::array();
  for (const DocumentFile& document : documents) {
    if (target.kind == Target::Kind::Fleet) {
      // A failure on one document stops the whole command; the documents after it are not checked.
      if (int code = checkOnFleet(document, fleet, asJson, total, json); code != kExitOk) {
        return code;
      }
      continue;
    }
    CheckResult result;
    if (device::Result checked = checkDocument(document.name, document.bytes, device, result);
        !checked) {
      return failed("cannot check " + document.name + ": " + checked.problem());
    }
    Counts counts;
    counts.add(result.findings);
    total.errors += counts.errors;
    total.warnings += counts.warnings;
    total.notes += counts.notes;
    if (asJson) {
      for (const auto& item : nlohmann::ordered_json::parse(findingsJson(document.name, result.findings))) {
        json.push_back(item);
      }
    } else {
      std::cout << findingLines(document.name, result.findings) << document.name << ": "
                << counts.text() << "\n";
    }
  }
  if (asJson) {
    // All documents go out as one JSON array, written once at the end; text that is not valid
    // UTF-8 is replaced rather than thrown on.
    std::cout << json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  } else if (documents.size() > 1) {
    std::cout << "check: " << documents.size() << " document(s), " << total.text() << "\n";
  }
  // Only errors, summed over every document, make the command fail; warnings and notes do not
  // change the exit code.
  return total.errors > 0 ? kExitFailed : kExitOk;
}
