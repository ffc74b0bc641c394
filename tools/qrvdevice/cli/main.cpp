// qrvdevice: the command-line front end of the emulated device.
#include <iostream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tools/qrvdevice/admin/admin_commands.h"
#include "tools/qrvdevice/cli/build_version.h"
#include "tools/qrvdevice/cli/command_table.h"
#include "tools/qrvdevice/emulator/commands.h"

namespace {

// Writes the problem and then the hint that usageHint builds for the spec (null when no command is
// known), and returns kExitUsage, so that every caller can end with `return usage(...)`.
int usage(const std::string& problem, const CommandSpec* spec) {
  std::cerr << "qrvdevice: " << problem << "\n" << usageHint(spec);
  return kExitUsage;
}

// Cuts only at '/': "out/site.cfg" gives "site.cfg", and a path with no slash comes back whole.
std::string baseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first line of `in`, without its line break; false when there is none.
bool readPassword(std::istream& in, std::string& password) {
  if (!std::getline(in, password)) return false;
  // Drops a trailing '\r' so that a password piped from a file with CRLF line ends matches one
  // typed in: "secret\r\n" reads as "secret". An empty first line still succeeds, with an empty
  // password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

// The pointer points into `parsed` and is good only while `parsed` lives; null tells the command
// that the option was not given.
const std::string* optional(const ParsedArguments& parsed, const char* name) {
  return parsed.has(name) ? &parsed.value(name) : nullptr;
}

// Picks the command by comparing its name. `plain[0]` is read without a size check, so the
// argument counts that parseArguments checks against the spec must ensure it exists.
int dispatch(const CommandSpec& spec, const ParsedArguments& a) {
  const std::string command = spec.name;
  const std::vector<std::string>& plain = a.plain;
  if (command == "init") return commandInit(a.has("--force"));
  if (command == "load") return commandLoad(plain[0]);
  if (command == "show") return commandShow(a.has("--json"));
  if (command == "push")
    return commandPush(plain[0], plain.size() == 2 ? plain[1] : baseName(plain[0]));
  if (command == "run") {
    if (a.has("--line")) {
      // --line hands the launcher one raw command line, so extra plain arguments would have no
      // place and are refused.
      if (!plain.empty())
        return usage("run --line takes exactly one text, and no other arguments", &spec);
      return commandRun({}, &a.value("--line"), a.has("--strict"));
    }
    return commandRun(plain, nullptr, a.has("--strict"));
  }
  if (command == "report") return commandReport();
  if (command == "path") return commandPath(plain[0]);
  if (command == "check" || command == "plan") {
    // Counts the target options given, because at most one may choose the target.
    const int given = (a.has("--state") ? 1 : 0) + (a.has("--device") ? 1 : 0) +
                      (a.has("--fleet") ? 1 : 0);
    if (given > 1) {
      return usage(command + " takes one of " +
                       (command == "check" ? "--state, --device and --fleet"
                                           : "--state and --fleet"),
                   &spec);
    }
    Target target;
    // With no target option, check works on a fresh device and plan on the device. --device only
    // sets the kind and carries no path.
    target.kind = command == "check" ? Target::Kind::FreshDevice : Target::Kind::Device;
    if (a.has("--state")) {
      target = {Target::Kind::StateFile, a.value("--state")};
    } else if (a.has("--device")) {
      target.kind = Target::Kind::Device;
    } else if (a.has("--fleet")) {
      target = {Target::Kind::Fleet, a.value("--fleet")};
    }
    return command == "check" ? commandCheck(plain, target, a.has("--json"))
                              : commandPlan(plain, target, a.has("--json"));
  }
  if (command == "schema") {
    if (a.has("--json") && a.has("--relaxng"))
      return usage("schema takes --json or --relaxng, not both", &spec);
    // Both flags were refused above, so at most one is set here; with neither, the schema comes as
    // text.
    const SchemaFormat format = a.has("--relaxng") ? SchemaFormat::RelaxNg
                                : a.has("--json")  ? SchemaFormat::Json
                                                   : SchemaFormat::Text;
    return commandSchema(optional(a, "--version"), format);
  }
  if (command == "encode-password") {
    // From standard input with "-", or with no argument when standard input is no terminal,
    // so that the password need not stand in the shell's history.
    std::string password;
    // There are three cases. A TEXT other than "-" is the password. No argument while standard
    // input is a terminal is a usage error. "-", or no argument with piped input, reads the first
    // line.
    if (!plain.empty() && plain[0] != "-") {
      password = plain[0];
    } else if (plain.empty() && device::standardInputIsTerminal()) {
      return usage("encode-password takes the password as TEXT, or - to read it from standard "
                   "input",
                   &spec);
    } else if (!readPassword(std::cin, password)) {
      return usage("encode-password read no password from standard input", &spec);
    }
    return commandEncodePassword(password, optional(a, "--version"));
  }
  if (command == "help") {
    if (plain.empty()) {
      std::cout << overviewHelp();
      return kExitOk;
    }
    const CommandSpec* asked = findCommand(plain[0]);
    // An unknown name after help gets the nearest-command message, with no command hint.
    if (asked == nullptr) return usage(noSuchCommand(plain[0]), nullptr);
    std::cout << commandHelp(*asked);
    return kExitOk;
  }
  // Reached by a name that is in the table but that no branch above handles.
  return usage("unknown command '" + command + "'", nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Drops argv[0], so args[0] is the command word.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage("no command given", nullptr);
  const std::string command = args[0];
  args.erase(args.begin());

  // These flags count only as the first word and are checked before the command table.
  if (command == "--help" || command == "-h") {
    std::cout << overviewHelp();
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "qrvdevice " << kBuildVersion << "\n";
    return kExitOk;
  }
  const CommandSpec* spec = findCommand(command);
  if (spec == nullptr) return usage(noSuchCommand(command), nullptr);
  ParsedArguments parsed;
  if (device::Result parsing = parseArguments(*spec, args, parsed); !parsing) {
    return usage(parsing.problem(), spec);
  }
  // `COMMAND --help` shows that command's help and runs nothing.
  if (parsed.help) {
    std::cout << commandHelp(*spec);
    return kExitOk;
  }
  return dispatch(*spec, parsed);
}
