// Telling what a run of the launcher did from the report log and the files before and after.
#include "tools/qrvdevice/emulator/run_account.h"

#include <filesystem>
#include <utility>

#include "launcher/command_line.h"
#include "launcher/package_files.h"
#include "platform/device.h"
#include "tools/qrvdevice/state/nearest.h"
#include "tools/qrvdevice/state/registry_values.h"

namespace fs = std::filesystem;

namespace {

// The line the device's shell hands over for these arguments: joined by one blank, an empty
// argument or one holding a blank in double quotes (as the emulated shell builds it).
std::string shellLine(const std::vector<std::string>& args) {
  // Example: {"/i", "my file.cfg", ""} gives `/i "my file.cfg" ""`; an argument with no blank that
  // is not empty stays as it is.
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += arg.empty() || arg.find(' ') != std::string::npos ? "\"" + arg + "\"" : arg;
  }
  return line;
}

bool deviceFileExists(const std::string& devicePath) {
  // False both when the path leaves the device (hostPath refuses it) and when it names a folder or
  // nothing.
  std::string host;
  std::error_code error;
  return device::hostPath(textFromUtf8(devicePath).c_str(), host) &&
         fs::is_regular_file(host, error);
}

std::string hostOf(const std::string& devicePath) {
  std::string host;
  // An empty string means the device path has no host place.
  return device::hostPath(textFromUtf8(devicePath).c_str(), host) ? host : std::string();
}

bool sameName(const std::string& a, const std::string& b) {
  // Compares without regard to case, after conversion from UTF-8: "SITE.CFG" and "site.cfg" are
  // the same name.
  Text ta = textFromUtf8(a), tb = textFromUtf8(b);
  return textCompareNoCase(ta.c_str(), tb.c_str()) == 0;
}

std::vector<std::string> names(const WCHAR* const* list, std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(textToUtf8(list[i]));
  return out;
}

const std::vector<std::string>& generalNames() {
  // Built once, on the first call, and shared by every later call.
  static const std::vector<std::string> list =
      names(kGeneralFiles, sizeof kGeneralFiles / sizeof kGeneralFiles[0]);
  return list;
}

const std::vector<std::string>& familyNames() {
  static const std::vector<std::string> list =
      names(kDeviceFamilyFiles, sizeof kDeviceFamilyFiles / sizeof kDeviceFamilyFiles[0]);
  return list;
}

bool isOneOf(const std::string& name, const std::vector<std::string>& list) {
  for (const std::string& candidate : list) {
    if (sameName(name, candidate)) return true;
  }
  return false;
}

// The last part of a device path.
std::string fileNameOf(const std::string& devicePath) {
  // Cuts at either separator: "\\Apps\\Mirdak\\site.cfg" gives "site.cfg".
  std::size_t cut = devicePath.find_last_of("\\/");
  return cut == std::string::npos ? devicePath : devicePath.substr(cut + 1);
}

// Keeps log order. The pointers point into `report` and are good only while it lives.
std::vector<const ReportEntry*> applyCalls(const std::vector<ReportEntry>& report) {
  std::vector<const ReportEntry*> calls;
  for (const ReportEntry& entry : report) {
    if (entry.call == "applyConfiguration") calls.push_back(&entry);
  }
  return calls;
}

const ReportEntry* exportEntry(const std::vector<ReportEntry>& report) {
  // The first getConfiguration entry, if any, stands for the run's export.
  for (const ReportEntry& entry : report) {
    if (entry.call == "getConfiguration") return &entry;
  }
  return nullptr;
}

std::string appliedLine(const ReportEntry& call, RunEnd end) {
  const std::string& file = call.file;
  // Looked at after the run, so it tells whether the launcher deleted the file.
  const bool kept = deviceFileExists(file);
  // The outcome picks the wording. "applied already" and "kept" say nothing was applied; any other
  // outcome counts as applied, with its error count.
  if (call.outcome == "applied already") {
    return "did not apply " + file + " again: the very file was applied before a crash or a " +
           "power cut kept it from being deleted" +
           (kept ? " (the file is still there)" : "; deleted it");
  }
  if (call.outcome == "kept") {
    return "did not apply " + file + ": its settings could not be stored (see the error above)" +
           (kept ? "; the file stays for the next start" : ", and the file is gone");
  }
  std::string line = "applied " + file;
  if (!call.errors.empty()) line += " with " + std::to_string(call.errors.size()) + " error(s)";
  if (!kept) return line + " and deleted it";
  // A file that was applied but is still there after an interrupted run is explained as not yet
  // deleted, and not as left behind.
  if (end == RunEnd::Interrupted) {
    return line + "; the run was stopped before it deleted the file, which the next start " +
           "deletes without applying it again";
  }
  return line + " (the file is still there)";
}

// The apply whose settings could not be stored, after which the launcher applies nothing
// more; null when there is none.
const ReportEntry* stoppingCall(const std::vector<const ReportEntry*>& applied) {
  for (const ReportEntry* call : applied) {
    // Only the first "kept" counts, since the launcher applies nothing after it.
    if (call->outcome == "kept") return call;
  }
  return nullptr;
}

LauncherOption optionAskedBy(const std::string& word) {
  return optionOf(textFromUtf8(word).c_str());
}

// "/i (or /import) or /e (or /export)": the launcher's option words, as a person reads them.
std::string optionWordsText() {
  std::string text;
  // Joins every entry of kOptionWords, each short word with its long word in parentheses.
  for (const OptionWords& words : kOptionWords) {
    if (!text.empty()) text += " or ";
    text += textToUtf8(words.shortWord) + " (or " + textToUtf8(words.longWord) + ")";
  }
  return text;
}

// The flag marks a line that tells of something not done; commandRun with --strict fails on the
// first such line.
AccountLine done(std::string text) { return {std::move(text), false}; }
AccountLine undone(std::string text) { return {std::move(text), true}; }

}  // namespace

// Builds a snapshot taken before the launcher runs: the words the launcher will see, whether the
// path existed, and the package folder's files. This lets tell compare them with the report
// afterwards.
RunAccount::RunAccount(const std::vector<std::string>& args, const std::string* rawLine) {
  ArgumentTable table;
  Text line = textFromUtf8(rawLine != nullptr ? *rawLine : shellLine(args));
  // Splits the same line the launcher gets, so that words_ holds what it parses. Slot 0 is skipped
  // because it is the program.
  splitCommandLine(line.c_str(), table);
  for (int slot = 1; slot < table.count; ++slot) words_.push_back(textToUtf8(table[slot]));
  // Records whether slot 2 (the path after the option word) was cut to the table's capacity.
  pathCut_ = table.count > 2 && table.cut[2];
  // Recorded now because an import may delete the file, after which a file that existed could not
  // be told from one that never did.
  if (words_.size() >= 2) pathExisted_ = deviceFileExists(words_[1]);

  RegistryValue root;
  // A registry that cannot be read is kept as a problem to tell and treated as an unset package
  // root.
  if (device::Result read = readRegistryValue(kPackageRootValue, root); !read) {
    registryProblem_ = read.problem();
    root = RegistryValue::absent();
  }
  if (root.kind == RegistryValue::Kind::Text) {
    packageFolder_ = root.text + "\\Mirdak";
    std::string host = hostOf(packageFolder_);
    std::error_code error;
    if (!host.empty() && fs::is_directory(host, error)) {
      // Only regular files are listed, by name, so subfolders never appear in the account.
      for (const fs::directory_entry& entry : fs::directory_iterator(host, error)) {
        if (entry.is_regular_file(error)) packageFiles_.push_back(entry.path().filename().string());
      }
    }
  }
}

std::vector<AccountLine> RunAccount::tell(const std::vector<ReportEntry>& report,
                                          RunEnd end) const {
  // With no words the launcher does its package run; otherwise the first word must be one of its
  // option words.
  if (words_.empty()) return tellPackageRun(report, end);
  switch (optionAskedBy(words_[0])) {
    case LauncherOption::Import: return tellImport(report, end);
    case LauncherOption::Export: return tellExport(report);
    case LauncherOption::None: break;
  }
  return {undone("the launcher does nothing with '" + words_[0] + "': it takes " +
                 optionWordsText() + " and a path")};
}

std::vector<AccountLine> RunAccount::tellPackageRun(const std::vector<ReportEntry>& report,
                                                    RunEnd end) const {
  std::vector<AccountLine> lines;
  if (!registryProblem_.empty()) {
    lines.push_back(done("the registry cannot be read (" + registryProblem_ +
                         "): the launcher finds no package folder"));
  } else if (packageFolder_.empty()) {
    lines.push_back(done(
        "the package root (APPS) is not set as a text: the launcher finds no package folder"));
  }
  std::vector<const ReportEntry*> applied = applyCalls(report);
  const ReportEntry* stopped = stoppingCall(applied);
  bool familyApplied = false;
  // Notes whether any applied file is a device-family file, which decides the closing line below.
  for (const ReportEntry* call : applied) {
    lines.push_back(done(appliedLine(*call, end)));
    familyApplied = familyApplied || isOneOf(fileNameOf(call->file), familyNames());
  }
  // Each package file the run did not apply gets the first line that fits. If the run was
  // interrupted, a looked-for file is told only when it is still there. If an apply stopped the
  // run, looked-for files wait for the next start. A family file waits for a later run. A name the
  // launcher never looks for gets a nearest-name hint. An unapplied general file gets no line.
  for (const std::string& name : packageFiles_) {
    bool wasApplied = false;
    for (const ReportEntry* call : applied)
      wasApplied = wasApplied || sameName(fileNameOf(call->file), name);
    if (wasApplied) continue;
    const bool lookedFor = isOneOf(name, generalNames()) || isOneOf(name, familyNames());
    if (end == RunEnd::Interrupted && lookedFor) {
      if (deviceFileExists(packageFolder_ + "\\" + name)) {
        lines.push_back(done("not applied: " + packageFolder_ + "\\" + name +
                             " is still there for the next start"));
      }
    } else if (stopped != nullptr && lookedFor) {
      lines.push_back(done("waiting for the next start: " + packageFolder_ + "\\" + name +
                           " (the run stopped when the settings of " + stopped->file +
                           " could not be stored)"));
    } else if (isOneOf(name, familyNames())) {
      lines.push_back(done("waiting for a later run: " + packageFolder_ + "\\" + name +
                           " (a run applies only the first device-family file present)"));
    } else if (!isOneOf(name, generalNames())) {
      std::vector<std::string> all = generalNames();
      all.insert(all.end(), familyNames().begin(), familyNames().end());
      // A negative result means no name is close enough for a hint; otherwise it indexes the
      // combined list.
      int closest = nearestOf(name, all, 3, true);
      lines.push_back(done("left alone: " + packageFolder_ + "\\" + name +
                           " is no name the launcher looks for" +
                           (closest >= 0 ? " (did you mean " + all[closest] + "?)" : std::string()) +
                           "; see qrvdevice help run"));
    }
  }
  const ReportEntry* exported = exportEntry(report);
  if (end == RunEnd::Interrupted) {
    // The launcher may have been stopped before it looked for a device-family file at all.
    if (exported != nullptr && !exported->file.empty()) {
      lines.push_back(done("the current configuration was exported to " + exported->file));
    }
  } else if (!familyApplied && stopped == nullptr) {
    std::string what =
        applied.empty() ? "no package file found" : "no device-family package file found";
    if (exported != nullptr && !exported->file.empty()) {
      lines.push_back(done(what + ": the current configuration was exported to " +
                           exported->file + " instead"));
    } else {
      lines.push_back(done(what));
    }
  }
  return lines;
}

std::vector<AccountLine> RunAccount::tellImport(const std::vector<ReportEntry>& report,
                                                RunEnd end) const {
  // A missing or empty path is told first, before any look at the report.
  if (words_.size() < 2 || words_[1].empty())
    return {undone(words_[0] + " names no file: nothing was applied")};
  const std::string& path = words_[1];
  // The path was cut to kArgumentCapacity - 1 characters, so the launcher received a different
  // path.
  if (pathCut_) {
    return {undone(words_[0] + ": the path is longer than the " +
                   std::to_string(kArgumentCapacity - 1) +
                   " characters the launcher takes: nothing was applied")};
  }
  std::vector<const ReportEntry*> applied = applyCalls(report);
  if (applied.empty()) {
    // Uses the existence recorded before the run to tell "stopped before applying" from "the file
    // names nothing".
    if (end == RunEnd::Interrupted && pathExisted_) {
      return {undone(words_[0] + " " + path + ": not applied, the run was stopped before" +
                     (deviceFileExists(path) ? "; the file is still there" : ""))};
    }
    if (!pathExisted_)
      return {undone(words_[0] + " " + path + ": the file names nothing; nothing was applied")};
    return {undone(words_[0] + " " + path + ": nothing was applied")};
  }
  std::vector<AccountLine> lines;
  for (const ReportEntry* call : applied) lines.push_back(done(appliedLine(*call, end)));
  return lines;
}

std::vector<AccountLine> RunAccount::tellExport(const std::vector<ReportEntry>& report) const {
  if (words_.size() < 2 || words_[1].empty())
    return {undone(words_[0] + " names no file: nothing was exported")};
  const std::string& path = words_[1];
  if (pathCut_) {
    return {undone(words_[0] + ": the path is longer than the " +
                   std::to_string(kArgumentCapacity - 1) +
                   " characters the launcher takes: nothing was exported")};
  }
  // Needs both the file on the device now and a getConfiguration entry in the report, so a file
  // that was there before the run does not count as exported on its own.
  if (deviceFileExists(path) && exportEntry(report) != nullptr) {
    return {done("exported the current configuration to " + path + " (on the host: " +
                 hostOf(path) + ")")};
  }
  return {undone(words_[0] + " " + path + ": no export was written")};
}
