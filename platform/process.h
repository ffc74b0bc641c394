// Starting a program of the device image and waiting for it, as the device's shell would, and
// the requests to stop that arrive meanwhile.
#pragma once

#include "platform/text.h"

#include <string>
#include <vector>

namespace device {

// Runs the device program at devicePath (such as "\Tolvex.exe") on the current device and
// waits for it to end. Its arguments are `args` (UTF-8), or, when rawLine is given, the raw
// command line *rawLine handed to it unchanged (args are then ignored). Returns the program's
// exit code; -1 when it could not be started (no such program, not runnable), and 128 plus
// the signal number when a signal ended it.
int runDeviceProgram(const WCHAR* devicePath, const std::vector<std::string>& args,
                     const std::string* rawLine);

// A request to stop this process: the signal's number (a shell reports a program that it ended
// with 128 plus the number) and its name.
struct Interrupt {
  int signal = 0;  // 0: none arrived
  const char* name = "";
  explicit operator bool() const { return signal != 0; }
};

// Catches the requests to stop that a person or the system sends (POSIX: SIGINT and SIGTERM;
// Windows: the console's Ctrl-C, Ctrl-Break and close events) for as long as it lives, so that
// a program that runs a device program can wait for it, say in what state it left the device,
// and end. The device program is not shielded: it shares the terminal (its process group, its
// console) and gets the request itself. One scope at a time.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // The first request that arrived since the scope began; none when none did.
  Interrupt arrived() const;
};

// Whether this process's standard input is a terminal, where a person types, rather than a
// pipe or a file.
bool standardInputIsTerminal();

}  // namespace device
