// What a run of the launcher did, in the administrator's words, told from what the emulator
// sees before and after it: the package files applied and deleted or left alone, an import
// path that names nothing, where an export went.
#pragma once

#include <string>
#include <vector>

#include "tools/qrvdevice/state/device_state.h"

// One thing a run did or left undone.
struct AccountLine {
  std::string text;
  // The command line asked for something that the run did not do: an import that applied
  // nothing, an export that wrote no file, a word that is none of the launcher's options.
  bool undone = false;
};

// How the launcher's run ended: on its own, or stopped in the middle by a request to stop, when
// only the calls that finished are in the report and the rest was never done.
enum class RunEnd { Finished, Interrupted };

class RunAccount {
 public:
  // Looks at the device before the run: the launcher's words as it will split them (from
  // `args`, or the raw line when given), the package folder and the file a path names.
  RunAccount(const std::vector<std::string>& args, const std::string* rawLine);

  // After the run: one line for each thing it did or left undone.
  std::vector<AccountLine> tell(const std::vector<ReportEntry>& report,
                                RunEnd end = RunEnd::Finished) const;

 private:
  std::vector<AccountLine> tellPackageRun(const std::vector<ReportEntry>& report, RunEnd end) const;
  std::vector<AccountLine> tellImport(const std::vector<ReportEntry>& report, RunEnd end) const;
  std::vector<AccountLine> tellExport(const std::vector<ReportEntry>& report) const;

  std::vector<std::string> words_;  // the launcher's arguments, UTF-8, as it splits them
  bool pathCut_ = false;            // the path did not fit the launcher's argument slot
  bool pathExisted_ = false;
  std::string packageFolder_;              // device path; empty when APPS is not a text
  std::string registryProblem_;            // why the registry could not be read; empty: it could
  std::vector<std::string> packageFiles_;  // file names in it before the run
};
