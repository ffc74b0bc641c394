// A fleet: the devices one document is meant for, each a file of a folder (a state file as
// `show --json` writes it, or an export taken from the device), and what the document does on
// each of them. The document is read once; each device is loaded into one scratch device in
// turn and the device's own apply runs on it in this process.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/result.h"
#include "tools/qrvdevice/admin/check.h"
#include "tools/qrvdevice/state/device_state.h"
#include "tools/qrvdevice/state/state_diff.h"

struct FleetDevice {
  std::string name;  // the file's name
  LoadableState state;
  std::string note;  // what the file could not carry, when it is an export
};

// Whether `path`, as a --fleet option names it, can hold a fleet: a failure (wrong use) when it
// is no folder.
device::Result fleetFolder(const std::string& path);

// The devices of a folder, in name order: every regular file that holds a state (JSON) or an
// export document. An export becomes a state by applying it to a new device. A failure names
// the file that is neither.
device::Result readFleet(const std::string& folder, std::vector<FleetDevice>& out);

// What one document does on one device of the fleet.
struct DevicePlan {
  std::string device;
  std::vector<StateChange> changes;
  std::vector<std::string> errors, warnings;
  std::vector<StateChange> redelivery;  // what a second delivery changes again
};

// An element whose effect differs between devices: each effect with the devices it has.
struct FleetDifference {
  std::size_t line = 0;
  std::string what;  // "hotkey frame 62002", "application frame 62104", "Taskbar Enabled (61003)"
  std::vector<std::pair<std::string, std::vector<std::string>>> effects;  // effect, devices
};

// Plans the document (its `bytes`) on every device of the fleet: each device's plan is
// handed to `onDevice` as soon as it is made (so that a fleet of any size is never held whole),
// and the elements whose effect differs between devices come back in `differences`, in document
// order. A failure when the scratch device cannot be made or a device cannot be loaded into it.
device::Result planFleet(const std::string& bytes, const std::vector<FleetDevice>& fleet,
                         const std::function<void(const DevicePlan&)>& onDevice,
                         std::vector<FleetDifference>& differences);

// Checks the document on every device of the fleet: the findings of each, by device name.
device::Result checkFleet(const std::string& name, const std::string& bytes,
                          const std::vector<FleetDevice>& fleet,
                          std::vector<std::pair<std::string, CheckResult>>& out);
