// The whole observable state of an emulated device: the settings, the registry values beside
// them, the windows that exist, and what the last run left in the journals and report log.
#pragma once

#include "hzkcore/device_settings.h"
#include "manager/report_log.h"
#include "platform/result.h"
#include "tools/qrvdevice/state/registry_values.h"

#include <cstdint>
#include <string>
#include <vector>

struct DeviceWindow {
  std::string className;  // UTF-8
  std::string title;
};

struct SentMessage {
  std::string className;
  std::string title;
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
};

struct ReportEntry {
  std::string call;
  std::string file;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
  std::string outcome;  // what an apply did with its file ("applied", "applied already", "kept")
  std::string run;      // the tag of the run that made the call; empty when none
};

// The part of the state that `load` sets.
struct LoadableState {
  DeviceSettings settings;
  RegistryValue configFiltersOff;
  RegistryValue packageRoot;
  std::vector<DeviceWindow> windows;
};

struct DeviceState : LoadableState {
  std::vector<SentMessage> messages;
  std::vector<std::string> calls;
  std::vector<ReportEntry> report;
};

// Names of the emulator's state files.
extern const char kCallsJournal[];
extern const char kMessagesJournal[];
extern const char kWindowsFile[];

// The package root a new device gets: "\Program Files\Agent".
std::string defaultPackageRoot();

// What `load` puts in place for every field that a state file leaves out.
LoadableState defaultLoadableState();

// Reads everything; a failure when the registry cannot be read. Lines of the report log that
// cannot be read are skipped and named in `notes`.
device::Result readDeviceState(DeviceState& out, std::vector<std::string>& notes);
// The same, for a device the tool made itself, whose report log it needs no notes on.
device::Result readDeviceState(DeviceState& out);

// Reads the report log alone.
std::vector<ReportEntry> readReport(std::vector<std::string>& notes);
// The entries of the run with this tag.
std::vector<ReportEntry> entriesOfRun(const std::vector<ReportEntry>& report,
                                      const std::string& run);

// Replaces the device's settings, registry values and windows by `state`, and clears the
// journals and the report log. The caller holds the device lock: the registry's part is one
// transaction of it, which this commits (one commit, durable) before the windows file is put
// in place, durably; when the commit fails the registry is as it was.
device::Result writeLoadableState(const LoadableState& state);

// Empties the call and message journals and the report log.
device::Result clearRunRecords();
