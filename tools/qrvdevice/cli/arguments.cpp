// Taking a command's arguments apart by its table of options.
#include "tools/qrvdevice/cli/arguments.h"

namespace {

// Exact, case-sensitive match on the whole name as written, dashes included ("--state"); for
// "--state=x" only the part before '=' is passed in. Null when the command has no such option.
const OptionSpec* findOption(const CommandSpec& spec, const std::string& name) {
  for (const OptionSpec& option : spec.options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Count wording for error messages: 0 gives "no arguments", 1 "one argument", 3 "3 arguments".
std::string countText(std::size_t count) {
  if (count == 0) return "no arguments";
  return count == 1 ? "one argument" : std::to_string(count) + " arguments";
}

}  // namespace

device::Result parseArguments(const CommandSpec& spec, const std::vector<std::string>& args,
                              ParsedArguments& out) {
  out = ParsedArguments();
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than 2, so it counts as a plain argument (standard input for check).
    // Under restIsPassedOn, "run /i x --strict" passes all three on: "/i" is plain, ends the
    // options, and "--strict" is never taken for an option.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out.plain.push_back(arg);
      if (spec.restIsPassedOn) optionsEnded = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help is noted and parsing goes on, so an unknown option after --help still fails.
    if (arg == "-h" || arg == "--help") {
      out.help = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool valueGiven = false;
    std::size_t equals = arg.find('=');
    // Only long options are split at '='; "-x=1" is looked up whole and so is reported as unknown.
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      valueGiven = true;
    }
    const OptionSpec* option = findOption(spec, name);
    if (option == nullptr) {
      std::string problem = "unknown option '" + name + "' for " + spec.name;
      if (spec.restIsPassedOn)
        problem += " (arguments for the launcher that begin with - go after --)";
      return device::Result::failure(problem);
    }
    if (option->valueName == nullptr) {
      if (valueGiven) return device::Result::failure(name + " takes no value");
    } else if (!valueGiven) {
      if (i + 1 >= args.size()) {
        return device::Result::failure(name + " needs a value (" + option->valueName + ")");
      }
      // The next argument is taken even if it begins with '-': "--state --json" makes "--json" the
      // state file.
      value = args[++i];
    }
    // Repeating an option fails, even a switch given twice.
    if (out.options.count(name) != 0) return device::Result::failure(name + " is given twice");
    out.options[name] = value;
  }
  if (out.help) return device::Result();
  if (out.plain.size() < spec.minArguments ||
      (spec.maxArguments != kAnyNumber && out.plain.size() > spec.maxArguments)) {
    std::string expected;
    if (spec.minArguments == spec.maxArguments) {
      expected = countText(spec.minArguments);
    } else if (spec.maxArguments == kAnyNumber) {
      expected = "at least " + countText(spec.minArguments);
    } else {
      expected = std::to_string(spec.minArguments) + " to " + std::to_string(spec.maxArguments) +
                 " arguments";
    }
    return device::Result::failure(std::string(spec.name) + " takes " + expected + ", not " +
                                   std::to_string(out.plain.size()));
  }
  return device::Result();
}
