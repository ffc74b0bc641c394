// The readable form of `show`: switches by name, the password's presence (never its text),
// applications, hotkeys by their key names, error pages, windows and the last run's report.
#include "tools/qrvdevice/emulator/summary.h"

#include "plugin/settings/hotkey_names.h"
#include "tools/qrvdevice/state/device_names.h"

#include <sstream>

namespace {

// Converts the device's wide text to UTF-8 for the stream; every application, hotkey and error
// page text below goes through it.
std::string utf8(const Text& text) { return textToUtf8(text.c_str(), text.size()); }

// A DWORD prints as "the number 5", text prints inside double quotes, and any other kind (an
// absent value) prints as "not set".
std::string registryText(const RegistryValue& value) {
  switch (value.kind) {
    case RegistryValue::Kind::Number: return "the number " + std::to_string(value.number);
    case RegistryValue::Kind::Text: return "\"" + value.text + "\"";
    default: return "not set";
  }
}

// Left-aligns a label in a column `width` characters wide; a label at or past the width still gets
// one space so it never runs into its value, e.g. pad("Enable QRV", 34) is the ten-letter name
// plus 24 spaces.
std::string pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

// Each entry is labelled "call file", or just the call when it has no file, and its errors, then
// warnings, then notes follow in that order, one per line, with the level tag padded to eight
// characters so the texts line up.
std::string reportLines(const std::vector<ReportEntry>& report) {
  std::ostringstream out;
  for (const ReportEntry& entry : report) {
    std::string where = entry.call + (entry.file.empty() ? "" : " " + entry.file);
    for (const std::string& error : entry.errors) out << "ERROR   " << where << ": " << error << "\n";
    for (const std::string& warning : entry.warnings) {
      out << "WARNING " << where << ": " << warning << "\n";
    }
    for (const std::string& note : entry.notes) out << "NOTE    " << where << ": " << note << "\n";
  }
  return out.str();
}

std::string stateSummary(const DeviceState& state) {
  const DeviceSettings& settings = state.settings;
  std::ostringstream out;

  out << "Switches\n";
  // Each switch is read from one of two maps by its number: the view settings when it is a view
  // setting, the plain settings otherwise.
  for (const NamedSwitch& item : namedSwitches()) {
    out << "  " << pad(item.name, 34)
        << switchText(item.view ? settings.viewSettings : settings.settings, item.number) << "\n";
  }
  // Only whether a password is stored is shown.
  out << "Administrator password: " << (settings.password.empty() ? "not set" : "set") << "\n";
  out << "Package root (APPS): " << registryText(state.packageRoot) << "\n";
  out << "ConfigFiltersOff: " << registryText(state.configFiltersOff) << "\n";

  out << "Applications: " << settings.applications.size() << "\n";
  // Applications are numbered from 1 in stored order; arguments, the startup delay and the icon
  // are added only when they are present or set.
  for (std::size_t i = 0; i < settings.applications.size(); ++i) {
    const StoredAppEntry& a = settings.applications[i];
    out << "  " << (i + 1) << ". \"" << utf8(a.title) << "\"  " << utf8(a.executable);
    if (!a.arguments.empty()) out << " " << utf8(a.arguments);
    if (a.runAtStartup) out << "  (at startup, after " << a.startupDelay << " s)";
    if (!a.iconFile.empty()) out << "  icon " << utf8(a.iconFile);
    out << "\n";
  }

  out << "Hotkeys stored: " << settings.hotkeys.size();
  // The built-in keys exist on every device; until a change is stored they have no action.
  if (settings.hotkeys.empty()) out << " (F1 to F10: No Action)";
  out << "\n";
  for (const StoredHotkeyEntry& h : settings.hotkeys) {
    // An action code that no schema item names falls back to its number, e.g. "action 7".
    const std::string action = actionName(h.action);
    out << "  " << pad(textToUtf8(HotkeyKeyName(h.keyCode, h.modifiers)), 16)
        << (action.empty() ? "action " + std::to_string(h.action) : action);
    if (!h.application.empty()) out << "  " << utf8(h.application);
    if (!h.arguments.empty()) out << " " << utf8(h.arguments);
    out << "\n";
  }

  // A null error page set means none were ever stored; otherwise each page is compared with the
  // default in the same slot, the number that differ is printed, and only those pages are listed
  // by name.
  if (!settings.errorPages) {
    out << "Error pages: none stored (defaults not installed)\n";
  } else {
    std::array<Text, kStoredErrorPages> defaults = defaultErrorPages();
    std::size_t changed = 0;
    // The comparison adds 1 for each page that differs and 0 for each that matches.
    for (std::size_t i = 0; i < kStoredErrorPages; ++i) changed += (*settings.errorPages)[i] != defaults[i];
    out << "Error pages: " << (changed == 0 ? "the defaults" : std::to_string(changed) + " changed")
        << "\n";
    for (std::size_t i = 0; i < kStoredErrorPages; ++i) {
      if ((*settings.errorPages)[i] == defaults[i]) continue;
      out << "  " << pad(errorPageName(i), 30) << utf8((*settings.errorPages)[i]) << "\n";
    }
  }

  if (!state.windows.empty()) {
    out << "Windows\n";
    for (const DeviceWindow& w : state.windows) {
      out << "  \"" << w.className << "\" \"" << w.title << "\"\n";
    }
  }

  // The totals cover every entry in the report log, not one run.
  std::size_t errors = 0, warnings = 0;
  for (const ReportEntry& entry : state.report) {
    errors += entry.errors.size();
    warnings += entry.warnings.size();
  }
  out << "Last run: " << state.report.size() << " manager call(s), " << errors << " error(s), "
      << warnings << " warning(s), " << state.calls.size() << " settings call(s), "
      << state.messages.size() << " message(s)\n";
  // The report lines are read back one at a time so each can be indented by two spaces under the
  // "Last run" line.
  std::string lines = reportLines(state.report);
  if (!lines.empty()) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) out << "  " << line << "\n";
  }
  return out.str();
}
