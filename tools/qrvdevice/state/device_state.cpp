// Reading the device's state from the registry and the state files, and replacing it.
#include "tools/qrvdevice/state/device_state.h"

#include "platform/device.h"

#include <nlohmann/json.hpp>


// Names handed to the device's state-file calls; readDeviceState reads all three, and
// clearRunRecords empties the two journals together with the report log.
const char kCallsJournal[] = "calls";
const char kMessagesJournal[] = "messages";
const char kWindowsFile[] = "windows";

std::string defaultPackageRoot() { return "\\Program Files\\Agent"; }

// Starts from the default settings and sets the package root, as text, to the default root;
// configFiltersOff and windows are left as LoadableState constructs them.
LoadableState defaultLoadableState() {
  LoadableState state;
  state.settings = defaultDeviceSettings();
  state.packageRoot = RegistryValue::ofText(defaultPackageRoot());
  return state;
}

namespace {

// Splits at every tab and keeps empty fields, so "a\t\tb" gives three parts and a line with no tab
// gives one; the result is never empty, which lets callers read parts[0] without checking.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// Base 0 accepts decimal, 0x hex or leading-0 octal; the whole text must be used, so "12x" fails.
// A leading minus is refused because stoull would wrap it, and stoull's throws on no digits or out
// of range become false.
bool parseUnsigned(const std::string& text, std::uint64_t& out) {
  if (text.empty()) return false;
  try {
    std::size_t used = 0;
    out = std::stoull(text, &used, 0);
    return used == text.size() && text[0] != '-';
  } catch (...) {
    return false;
  }
}

// The same rules as parseUnsigned, except that a minus sign is allowed.
bool parseSigned(const std::string& text, std::int64_t& out) {
  if (text.empty()) return false;
  try {
    std::size_t used = 0;
    out = std::stoll(text, &used, 0);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// Keeps only the string elements of a JSON array, in order; a non-array gives an empty list and
// non-string elements are dropped.
std::vector<std::string> stringList(const nlohmann::json& value) {
  std::vector<std::string> list;
  if (!value.is_array()) return list;
  for (const auto& item : value) {
    if (item.is_string()) list.push_back(item.get<std::string>());
  }
  return list;
}

}  // namespace

// Each non-empty line of the log is one JSON object. Parsing with exceptions off yields a
// discarded value on bad JSON; such lines, and lines that parse to something other than an object,
// are named in notes by their 1-based line number and skipped. A field that is missing or of the
// wrong type stays empty.
std::vector<ReportEntry> readReport(std::vector<std::string>& notes) {
  std::vector<ReportEntry> report;
  std::vector<std::string> lines = device::readStateLines(kReportLog);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    nlohmann::json entry = nlohmann::json::parse(lines[i], nullptr, false);
    if (entry.is_discarded() || !entry.is_object()) {
      notes.push_back("line " + std::to_string(i + 1) + " of the report log cannot be read");
      continue;
    }
    ReportEntry item;
    if (entry.contains("call") && entry["call"].is_string()) item.call = entry["call"];
    if (entry.contains("file") && entry["file"].is_string()) item.file = entry["file"];
    if (entry.contains("errors")) item.errors = stringList(entry["errors"]);
    if (entry.contains("warnings")) item.warnings = stringList(entry["warnings"]);
    if (entry.contains("notes")) item.notes = stringList(entry["notes"]);
    if (entry.contains("outcome") && entry["outcome"].is_string()) item.outcome = entry["outcome"];
    if (entry.contains("run") && entry["run"].is_string()) item.run = entry["run"];
    report.push_back(std::move(item));
  }
  return report;
}

// Keeps the log's order; an empty tag selects the entries that were written with no run tag.
std::vector<ReportEntry> entriesOfRun(const std::vector<ReportEntry>& report,
                                      const std::string& run) {
  std::vector<ReportEntry> entries;
  for (const ReportEntry& entry : report) {
    if (entry.run == run) entries.push_back(entry);
  }
  return entries;
}

// `out` is reset first, so after a failure it holds whatever had been read up to that point. A
// settings failure gets a context prefix; registry failures are returned as they came.
device::Result readDeviceState(DeviceState& out, std::vector<std::string>& notes) {
  out = DeviceState();
  device::Result read = readDeviceSettings(out.settings);
  if (!read) return device::Result::failure("cannot read the device settings: " + read.problem());
  if (read = readRegistryValue(kFiltersOffValue, out.configFiltersOff); !read) return read;
  if (read = readRegistryValue(kPackageRootValue, out.packageRoot); !read) return read;

  // Each window line is class name, tab, title; a line with no tab gets an empty title, and fields
  // past the second are ignored.
  for (const std::string& line : device::readStateLines(kWindowsFile)) {
    if (line.empty()) continue;
    std::vector<std::string> parts = splitTabs(line);
    out.windows.push_back({parts[0], parts.size() > 1 ? parts[1] : std::string()});
  }
  for (const std::string& line : device::readStateLines(kMessagesJournal)) {
    if (line.empty()) continue;
    std::vector<std::string> parts = splitTabs(line);
    SentMessage message;
    std::uint64_t number = 0;
    std::int64_t signedNumber = 0;
    // A message line needs exactly five tab-separated fields (class, title, message number,
    // wParam, lParam); any other count, or a number field that does not parse, puts the whole line
    // in notes and skips it.
    if (parts.size() != 5 || !parseUnsigned(parts[2], number) ||
        !parseUnsigned(parts[3], message.wParam) || !parseSigned(parts[4], signedNumber)) {
      notes.push_back("a line of the message journal cannot be read: " + line);
      continue;
    }
    message.className = parts[0];
    message.title = parts[1];
    // The message number is parsed as 64 bits and keeps only its low 32 bits here.
    message.message = static_cast<std::uint32_t>(number);
    message.lParam = signedNumber;
    out.messages.push_back(message);
  }
  out.calls = device::readStateLines(kCallsJournal);
  // Journal lines are kept verbatim; unreadable report log lines are added to the same notes as
  // the message journal's.
  out.report = readReport(notes);
  return device::Result();
}

device::Result readDeviceState(DeviceState& out) {
  std::vector<std::string> notes;
  return readDeviceState(out, notes);
}

// Clears the calls journal, the messages journal and the report log in that order, and stops at
// the first that cannot be cleared, leaving the later ones untouched.
device::Result clearRunRecords() {
  for (const char* name : {kCallsJournal, kMessagesJournal, kReportLog}) {
    if (!device::clearStateFile(name).ok()) {
      return device::Result::failure("cannot clear " + device::statePath(name));
    }
  }
  return device::Result();
}

device::Result writeLoadableState(const LoadableState& state) {
  // The caller's lock, taken once more: its transaction holds the writes below.
  device::Lock lock;
  if (!lock.held()) {
    return device::Result::failure("cannot lock the device: " + lock.status().problem());
  }
  // This write and the two registry writes below belong to the lock's transaction and become
  // durable only at the commit.
  device::Result written = writeDeviceSettings(state.settings);
  if (!written) {
    return device::Result::failure("cannot write the device settings: " + written.problem());
  }
  if (written = writeRegistryValue(kFiltersOffValue, state.configFiltersOff); !written) return written;
  if (written = writeRegistryValue(kPackageRootValue, state.packageRoot); !written) return written;
  // The settings, the filter switch and the package root land together, or none of them.
  device::Result committed = lock.commit();
  if (!committed) {
    return device::Result::failure("cannot store the device settings: " + committed.problem());
  }
  // The windows file is written after the commit, so if it fails the registry part is already
  // stored; it is rebuilt as one "class\ttitle" line per window.
  std::string windows;
  for (const DeviceWindow& window : state.windows) {
    windows += window.className + "\t" + window.title + "\n";
  }
  device::Result replaced = device::replaceStateFile(kWindowsFile, windows);
  if (!replaced) return device::Result::failure("cannot write the windows: " + replaced.problem());
  // Run records are cleared last, once both the registry and the windows file are in place.
  return clearRunRecords();
}
