// `qrvdevice check`: the findings of a document for the device it is meant for.
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/device.h"
#include "tools/qrvdevice/admin/admin_commands.h"
#include "tools/qrvdevice/admin/check.h"
#include "tools/qrvdevice/emulator/commands.h"
#include "tools/qrvdevice/state/device_state.h"
#include "tools/qrvdevice/state/state_json.h"

namespace {

int usageFailure(const std::string& message) {
  std::cerr << "qrvdevice: " << message << "\n";
  return kExitUsage;
}

}  // namespace

int commandCheck(const std::string& file, const CheckTarget& target, bool asJson) {
  std::string bytes;
  if (!readWholeFile(file, bytes)) return usageFailure("cannot read " + file);

  CheckDevice device{"a new device", defaultLoadableState()};
  if (target.kind == CheckTarget::Kind::StateFile) {
    std::string text;
    if (!readWholeFile(target.stateFile, text)) return usageFailure("cannot read " + target.stateFile);
    std::string problem;
    if (!stateFromJson(text, device.state, problem))
      return usageFailure(target.stateFile + ": " + problem);
    device.description = "the device of " + target.stateFile;
  } else if (target.kind == CheckTarget::Kind::Device) {
    if (!deviceExists()) {
      std::cerr << "qrvdevice: no device at " << deviceRoot()
                << " (create one with: qrvdevice init)\n";
      return kExitFailed;
    }
    DeviceState state;
    std::vector<std::string> notes;
    std::string problem;
    device::Lock lock;
    if (!readDeviceState(state, notes, problem)) {
      std::cerr << "qrvdevice: cannot read the device: " << problem << "\n";
      return kExitFailed;
    }
    device.state = state;
    device.description = "the device";
  }

  CheckResult result;
  if (device::Result checked = checkDocument(file, bytes, device, result); !checked) {
    std::cerr << "qrvdevice: cannot check " << file << ": " << checked.problem() << "\n";
    return kExitFailed;
  }
  const std::vector<Finding>& findings = result.findings;
  const std::size_t errors = countOf(findings, Severity::Error);
  if (asJson) {
    std::cout << findingsJson(file, findings);
  } else {
    std::cout << findingLines(file, findings) << file << ": " << errors << " error(s), "
              << countOf(findings, Severity::Warning) << " warning(s), "
              << countOf(findings, Severity::Note) << " note(s)\n";
  }
  return errors > 0 ? kExitFailed : kExitOk;
}
