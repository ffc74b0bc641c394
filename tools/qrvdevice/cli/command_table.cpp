// The commands of qrvdevice and their help texts.
#include "tools/qrvdevice/cli/command_table.h"

#include <sstream>

#include "launcher/package_files.h"
#include "tools/qrvdevice/state/nearest.h"

namespace {

// Option entries used by more than one command, so each shares one help line: --json by show,
// check, plan and schema; --state and --fleet by check and plan; --version by schema and
// encode-password. A null valueName, as in --json, makes the option a switch that parseArguments
// refuses a value for.
const OptionSpec kJson = {"--json", nullptr, "print the result as JSON, for tools"};
// Takes a value, so parseArguments reads it from the next argument or after '=', and commandHelp
// prints it as "--state STATE.json".
const OptionSpec kState = {"--state", "STATE.json",
                           "work on a device made from this state file (as `load` reads it)"};
const OptionSpec kFleet = {"--fleet", "DIR",
                           "every device of the folder: state files (show --json) or exports"};
const OptionSpec kVersion = {"--version", "LABEL",
                             "the component's schema version, 1.0.1 (the newest) or 1.0.0"};
// A command name this many edits from a known one is taken for a slip of the keyboard.
constexpr std::size_t kCommandSlip = 2;

// Each entry is brace-initialized in CommandSpec's field order: name, synopsis, summary, details,
// options, minArguments, maxArguments, restIsPassedOn. The entries' order is the order of the
// command list that overviewHelp prints and of the names noSuchCommand hands to nearestOf. Only
// run sets restIsPassedOn, so its first plain argument and everything after it reach the launcher
// unchanged; check and plan need at least one FILE, and run takes any number.
std::vector<CommandSpec> buildTable() {
  return {
      {"init",
       "[--force]",
       "lay down a fresh device image with default settings",
       "Creates the device at $QRV_DEVICE_ROOT from the built image: the launcher, the plug-in,\n"
       "the configuration manager and the settings library, the package folder, and a new\n"
       "device's settings. An existing device is kept unless --force is given; a folder that\n"
       "holds anything but a device is never emptied nor added to.\n"
       "\n"
       "Example:\n"
       "  qrvdevice init --force\n",
       {{"--force", nullptr, "replace an existing device"}},
       0,
       0,
       false},
      {"load",
       "STATE.json",
       "replace the device's settings with the state given",
       "Replaces the device's settings, registry values and windows with those of a state file\n"
       "(the form `show --json` prints; fields left out take a new device's values) and clears\n"
       "the journals and the report. A state file with a mistake is refused as a whole, naming\n"
       "the field, and the device stays as it was.\n"
       "\n"
       "Example:\n"
       "  qrvdevice show --json > state.json && qrvdevice load state.json\n",
       {},
       1,
       1,
       false},
      {"show",
       "[--json]",
       "print the device's state",
       "Prints the device's settings, windows and the last run's report: a summary for a person\n"
       "(the password only as set or not set), or with --json the whole state file.\n"
       "\n"
       "Example:\n"
       "  qrvdevice show\n",
       {kJson},
       0,
       0,
       false},
      {"push",
       "FILE [NAME]",
       "copy a host file into the package folder",
       "Delivers a host file into the package folder (Mirdak below the folder that the registry\n"
       "value APPS names), as the device-management agent does, under NAME (default: the file's\n"
       "own name). `qrvdevice help run` lists the names the launcher looks for.\n"
       "\n"
       "Example:\n"
       "  qrvdevice push examples/kiosk.xml QRVall.cfg\n",
       {},
       1,
       2,
       false},
      {"run",
       "[--strict] [--line TEXT | [--] ARG...]",
       "run \\Tolvex.exe, then say what it did and print its report",
       "Clears the journals and the report, runs the image's \\Tolvex.exe with ARG as its\n"
       "arguments, then prints the run's errors and warnings and what the run did: which package\n"
       "files were applied and deleted, which were left alone, where an export went. The\n"
       "launcher itself always ends with 0; `run` exits with 0 when it ran, 1 when it could not\n"
       "be run, and with --strict also 1 when the run reported an error or did not do what was\n"
       "asked: an import that applied nothing, an export that wrote no file, an option word that\n"
       "is none of the launcher's. Stopped with Ctrl-C (or SIGTERM), it waits for the launcher,\n"
       "says in what state the calls that finished left the device, removes what the launcher\n"
       "left half written, and exits with 130 (128 plus the signal).\n"
       "\n"
       "qrvdevice's own options come first; the first other argument, or everything after --,\n"
       "goes to the launcher unchanged. The launcher takes:\n"
       "  (nothing)          apply the package files found in the package folder\n"
       "  /i PATH, /import   apply the document at the device path PATH (and delete it)\n"
       "  /e PATH, /export   write the current configuration to the device path PATH\n"
       "\n"
       "Examples:\n"
       "  qrvdevice run\n"
       "  qrvdevice run --strict /i '\\Temp\\kiosk.xml'\n"
       "  qrvdevice run --line '/e \"\\Temp\\my export.xml\"'\n",
       {{"--strict", nullptr, "exit with 1 when the run reported an error or did not do what was asked"},
        {"--line", "TEXT", "hand TEXT over as the raw command line, as the device's shell does"}},
       0,
       kAnyNumber,
       true},
      {"report",
       "",
       "print the errors and warnings since the last clear",
       "Prints the errors and warnings of the manager calls since the journals were last\n"
       "cleared (by run or load), one a line.\n"
       "\n"
       "Example:\n"
       "  qrvdevice report\n",
       {},
       0,
       0,
       false},
      {"path",
       "DEVICE_PATH",
       "print the host path of a device path",
       "Prints the host file that a device path names (letter case ignored, as on the device).\n"
       "A path that climbs above the device's root names nothing.\n"
       "\n"
       "Example:\n"
       "  qrvdevice path '\\Temp\\CVConfiguration.xml'\n",
       {},
       1,
       1,
       false},
      {"check",
       "FILE... [--state STATE.json | --device | --fleet DIR] [--json]",
       "find the mistakes of configuration documents before they are shipped",
       "Applies each document with the device's own code to a scratch device in this process,\n"
       "and reports what the device does otherwise than the document says: what it passes over,\n"
       "reads another way, cuts or refuses, one finding a line:\n"
       "  FILE:LINE:COLUMN: error|warning|note: message [code]\n"
       "Then it delivers the document a second time and reports what that changes again. The\n"
       "scratch device is a new device, or with --state or --device that device; with --fleet\n"
       "every device of the folder, and a finding that holds on some devices only names them.\n"
       "FILE may be a folder (its .xml and .cfg files) or - (standard input). Exit code 0 when\n"
       "there is no error, 1 when there is one, 2 on a wrong use or a file that cannot be read.\n"
       "\n"
       "Examples:\n"
       "  qrvdevice check examples/kiosk.xml\n"
       "  qrvdevice check examples/ --fleet fleet/\n",
       {kState, {"--device", nullptr, "check against the device at $QRV_DEVICE_ROOT"}, kFleet,
        kJson},
       1,
       kAnyNumber,
       false},
      {"plan",
       "FILE... [--state STATE.json | --fleet DIR] [--json]",
       "show what applying documents would change, without changing the device",
       "Applies each document with the real launcher, manager, plug-in and settings library to\n"
       "a throwaway copy of the device (or of a device made from STATE.json), and prints each\n"
       "change as a diff line (~ changed, + added, - removed; the password only as set or\n"
       "changed), then the run's errors and warnings, then what a second delivery would change\n"
       "again. With --fleet DIR (a folder of state files or exports, one per device) it prints a\n"
       "line per device and the elements whose effect differs between devices. The device is\n"
       "not touched. Exit code 1 when a run reports an error.\n"
       "\n"
       "Examples:\n"
       "  qrvdevice plan examples/kiosk.xml\n"
       "  qrvdevice plan change.xml --fleet fleet/\n",
       {kState, kFleet, kJson},
       1,
       kAnyNumber,
       false},
      {"schema",
       "[--version LABEL] [--json | --relaxng]",
       "print every parameter the desktop component knows",
       "Prints the reference of every parameter from the plug-in's built-in tables: id, path of\n"
       "names, type, the values it takes and what the device makes of others, the field it is\n"
       "stored in, and whether exports show it.\n"
       "\n"
       "With --relaxng it prints a RELAX NG grammar of the configuration documents instead,\n"
       "for XML editors that validate and complete a document while it is typed: each\n"
       "parameter's NAME, TYPE and id together, the values it takes, the frames of the lists.\n"
       "It covers every schema version a document may carry, or only the one --version names.\n"
       "\n"
       "Examples:\n"
       "  qrvdevice schema --version 1.0.1\n"
       "  qrvdevice schema --relaxng > qrvconfig.rng\n"
       "  xmllint --noout --relaxng qrvconfig.rng examples/kiosk.xml\n",
       {kVersion, kJson,
        {"--relaxng", nullptr, "print the RELAX NG grammar of the documents, for XML editors"}},
       0,
       0,
       false},
      {"encode-password",
       "[TEXT | -] [--version LABEL]",
       "print the Password element for a password, as exports write it",
       "Prints the Password element that an export of a device with this password holds: the\n"
       "marks of the schema version and the password binHex-encoded (and scrambled in 1.0.1).\n"
       "Copy it into a document instead of encoding a password by hand. With - (or without\n"
       "TEXT when standard input is not a terminal) the password is the first line of standard\n"
       "input, so that it need not stand in the shell's history.\n"
       "\n"
       "Examples:\n"
       "  qrvdevice encode-password 'Kiosk-2026'\n"
       "  qrvdevice encode-password - < password.txt\n",
       {kVersion},
       0,
       1,
       false},
      {"help",
       "[COMMAND]",
       "say what a command does",
       "Prints what COMMAND does, its arguments and options and an example; without COMMAND,\n"
       "the list of commands. Every command also takes -h and --help.\n"
       "\n"
       "Example:\n"
       "  qrvdevice help check\n",
       {},
       0,
       1,
       false},
  };
}

}  // namespace

// Built once, on the first call, and kept for the life of the program, so the CommandSpec pointers
// that findCommand returns stay valid; a function-local static is initialized only once even if
// several threads call.
const std::vector<CommandSpec>& commandTable() {
  static const std::vector<CommandSpec> table = buildTable();
  return table;
}

// Matches by exact spelling, letter case included, in table order; null for an unknown name such
// as "Check", for which noSuchCommand words the message.
const CommandSpec* findCommand(const std::string& name) {
  for (const CommandSpec& spec : commandTable()) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

// Names are collected in table order, so a non-negative result of nearestOf indexes the matching
// command in names. With a match the message gets the suffix (did you mean 'NAME'?); a negative
// result leaves only "there is no command '...'".
std::string noSuchCommand(const std::string& name) {
  std::vector<std::string> names;
  for (const CommandSpec& spec : commandTable()) names.push_back(spec.name);
  std::string problem = "there is no command '" + name + "'";
  // Letter case counts: the commands are written in lower case, and "Check" is a slip too.
  const int nearest = nearestOf(name, names, kCommandSlip, false);
  if (nearest >= 0)
    problem += " (did you mean '" + names[static_cast<std::size_t>(nearest)] + "'?)";
  return problem;
}

// The general help: the usage line, one line per command in table order, then pointers to
// per-command help and the exit codes. Each command line is two spaces, the name with its
// synopsis, then its summary starting after 32 columns (two plus thirty), so the summaries line
// up.
std::string overviewHelp() {
  std::ostringstream out;
  out << "usage: qrvdevice COMMAND [ARGUMENTS]\n"
         "Works on the device at $QRV_DEVICE_ROOT (default: ./device).\n\n";
  for (const CommandSpec& spec : commandTable()) {
    // An empty synopsis, as report has, adds no space: the head is "report", not "report ".
    std::string head = std::string(spec.name) + (*spec.synopsis ? " " : "") + spec.synopsis;
    out << "  " << head;
    // A head shorter than 30 characters is padded to 30, e.g. "init [--force]" (14 characters)
    // gets 16 spaces. A longer one, such as check's, puts the summary on the next line after 32
    // spaces, the column the padded summaries start at.
    if (head.size() < 30) {
      out << std::string(30 - head.size(), ' ');
    } else {
      out << "\n" << std::string(32, ' ');
    }
    out << spec.summary << "\n";
  }
  out << "\n'qrvdevice help COMMAND' (or COMMAND --help) says more about each;\n"
         "'qrvdevice --version' prints the build's version.\n"
         "Exit codes: 0 success, 1 failure, 2 wrong use.\n";
  return out.str();
}

// The help of one command: its usage line, a blank line, then its details; every details text in
// the table ends with a newline, so the Options block that follows is set off by a blank line.
std::string commandHelp(const CommandSpec& spec) {
  std::ostringstream out;
  out << "usage: qrvdevice " << spec.name << (*spec.synopsis ? " " : "") << spec.synopsis << "\n\n"
      << spec.details;
  if (!spec.options.empty()) {
    out << "\nOptions:\n";
    for (const OptionSpec& option : spec.options) {
      // A switch shows just its name; an option with a value shows "NAME VALUE", e.g. "--line
      // TEXT".
      std::string head = std::string(option.name) + (option.valueName ? " " : "") +
                         (option.valueName ? option.valueName : "");
      // Help texts start after 22 columns (two plus twenty): "--line TEXT" has 11 characters, so 9
      // spaces follow it. A head of 20 or more characters still gets one space so it never runs
      // into its help.
      out << "  " << head << std::string(head.size() < 20 ? 20 - head.size() : 1, ' ')
          << option.help << "\n";
    }
  }
  // Printed for every command, even one with no options and so no Options heading, matching
  // parseArguments, which takes -h and --help for any command; "-h, --help" is 10 characters, so
  // 10 more spaces put its text in the same column as the other help texts.
  out << "  -h, --help" << std::string(10, ' ') << "print this help\n";
  // Only run and push get the package file names; push's details send the reader to "help run" for
  // them. The names come from the launcher's own lists, converted from wide text to UTF-8 and
  // printed in those lists' order.
  if (std::string(spec.name) == "run" || std::string(spec.name) == "push") {
    out << "\nPackage files the launcher looks for, in this order:\n  each one present:";
    for (const WCHAR* name : kGeneralFiles) out << " " << textToUtf8(name);
    out << "\n  then the first one present of:";
    // Wraps the family names six to a line: column counts 0, 1, 2 and on, and a line break with
    // three spaces of indent comes before the names at counts 0, 6, 12 and so on; each name then
    // adds its own leading space.
    int column = 0;
    for (const WCHAR* name : kDeviceFamilyFiles) {
      if (column++ % 6 == 0) out << "\n   ";
      out << " " << textToUtf8(name);
    }
    out << "\n";
  }
  return out.str();
}

// The short hint for a wrong use: with no command known (null) the general usage line; otherwise
// the command's usage line, with no space for an empty synopsis, pointing to its help, e.g.
// "usage: qrvdevice report (see: qrvdevice help report)".
std::string usageHint(const CommandSpec* spec) {
  if (spec == nullptr) return "usage: qrvdevice COMMAND [ARGUMENTS] (see: qrvdevice --help)\n";
  return std::string("usage: qrvdevice ") + spec->name + (*spec->synopsis ? " " : "") +
         spec->synopsis + " (see: qrvdevice help " + spec->name + ")\n";
}
