// The pre-flight check of a configuration document: the device's own apply runs in this process
// on a scratch device made from the state the document is meant for, an observer writes down
// what the device's code did with each element, and wherever that differs from what the
// document literally says there is a finding. The document is then delivered a second time, to
// the state the first delivery left, and what that changes again is a finding too.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/result.h"
#include "tools/qrvdevice/admin/findings.h"
#include "tools/qrvdevice/admin/scratch_device.h"
#include "tools/qrvdevice/admin/source_positions.h"
#include "tools/qrvdevice/state/device_state.h"
#include "tools/qrvdevice/state/state_diff.h"

// The device a document is checked against.
struct CheckDevice {
  std::string description;  // "a new device", "the device", "the device of s.json"
  LoadableState state;
};

// What the device did with one element that stores a value, in the state's terms: where the
// value went (a JSON pointer into the state, as `show --json` writes it) and what the document
// literally says it is.
struct ElementVerdict {
  std::size_t element = 0;  // in document order, the document element first
  SourcePosition at;
  std::int32_t id = -1;
  std::string target;    // "/settings/1", "/applications/2/title"
  nlohmann::json value;  // the value as the document literally says it
  bool secret = false;   // a password: never shown
};

struct CheckResult {
  std::vector<Finding> findings;  // in file order
  std::vector<ElementVerdict> elements;
  DeviceState before, after, again;   // the device before, after one and after two deliveries
  std::vector<StateChange> redelivery;  // what the second delivery changes
};

// Checks the document whose file holds `bytes`; `name` is the file's name. A failure when the
// scratch device cannot be made or run; a document the device refuses is a finding, not a
// failure.
device::Result checkDocument(const std::string& name, const std::string& bytes,
                             const CheckDevice& device, CheckResult& out);
// The same on a scratch device made before, which the device's state is loaded into: many
// checks share one.
device::Result checkDocument(ScratchDevice& scratch, const std::string& name,
                             const std::string& bytes, const CheckDevice& device,
                             CheckResult& out);
