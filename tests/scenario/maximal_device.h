// A maximal device and the documents the crash tests apply to it, and running the device's
// launcher directly (as the device's shell does), killed or to its end.
#pragma once

#include "scenario_device.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace maximal {

using nlohmann::json;

// A text of exactly `length` characters that differs for each letter and index.
inline std::string fieldText(char letter, int index, std::size_t length) {
  std::string head = std::string(1, letter) + std::to_string(1000 + index).substr(1) + "-";
  std::string text;
  while (text.size() < length) text += head;
  return text.substr(0, length);
}

// Every record filled and every text of full length: 20 applications, the ten built-in
// hotkeys and 90 more, 13 error pages and the password. `flip` changes every value.
inline json state(char letter, int flip) {
  json settings = json::object(), views = json::object();
  for (int n : {1, 2, 3, 4, 5, 20, 21, 22, 26, 32, 33, 34}) settings[std::to_string(n)] = (n == 4) ^ flip ? 0 : 1;
  for (int n : {1, 20, 21, 22, 26}) views[std::to_string(n)] = flip ? 0 : 1;
  json applications = json::array(), hotkeys = json::array(), pages = json::array();
  for (int i = 0; i < 20; ++i) {
    applications.push_back({{"title", fieldText(letter, i, 254)},
                            {"executable", fieldText(letter, i, 259)},
                            {"arguments", fieldText(letter, i + 100, 259)},
                            {"iconFile", fieldText(letter, i + 200, 259)},
                            {"runAtStartup", (i + flip) % 2},
                            {"startupDelay", i + 5 * flip}});
  }
  for (int i = 0; i < 100; ++i) {
    int key = i < 10 ? 179 + i : 65 + (i - 10) % 26;
    int modifiers = i < 10 ? 0 : 2 * (1 + (i - 10) / 26);
    hotkeys.push_back({{"keyCode", key}, {"modifiers", modifiers}, {"action", 0}, {"data", 1},
                       {"application", fieldText(letter, i, 259)},
                       {"arguments", fieldText(letter, i + 300, 259)}});
  }
  for (int i = 0; i < 13; ++i) pages.push_back(fieldText(letter, i, 259));
  return {{"settings", settings}, {"viewSettings", views}, {"password", fieldText(letter, 0, 259)},
          {"applications", applications}, {"hotkeys", hotkeys}, {"errorPages", pages}};
}

// A document that removes the first application and switches the cookies off: applied twice,
// it removes two applications, so a second apply shows.
inline std::string removeFirstApplication() {
  return configurationDocument(
      "<PARAM NAME=\"IE\" TYPE=\"NODE\"><PARAM NAME=\"Interface\" TYPE=\"NODE\">"
      "<PARAM NAME=\"Enable Cookies\" TYPE=\"CHECK\" id=\"60032\" VALUE=\"0\"/></PARAM></PARAM>"
      "<PARAM NAME=\"Application Selector\" TYPE=\"NODE\"><PARAM NAME=\"Authorized "
      "Applications\" TYPE=\"COMPONENT\" id=\"61006\" VERSION=\"1.0.0\">"
      "<PARAM NAME=\"Application 1\" TYPE=\"FRAME\" id=\"62100\" VERSION=\"1.0.0\">"
      "<PARAM NAME=\"Application Title\" TYPE=\"STRING\" id=\"0\" VALUE=\"\"/>"
      "</PARAM></PARAM></PARAM>");
}

// A maximal device that has run once (the defaults in place), and the document that changes
// every one of its settings (the export of the same device with every value changed).
struct RunDevice {
  ScenarioDevice device;
  std::string changeAll;

  RunDevice() {
    device.init();
    EXPECT_EQ(device.load(state('a', 0).dump()).code, 0);
    device.ok({"run"});
    ScenarioDevice changed;
    changed.init();
    EXPECT_EQ(changed.load(state('b', 1).dump()).code, 0);
    changed.ok({"run", "/e", "\\Temp\\change-all.xml"});
    changeAll = changed.readFile("Temp/change-all.xml");
    EXPECT_FALSE(changeAll.empty());
  }
};

// The device's settings as show --json gives them, without the journals of the run.
inline json settingsOf(const ScenarioDevice& device) {
  json state = device.state();
  for (const char* journal : {"calls", "messages", "report"}) state.erase(journal);
  return state;
}

inline void copyDevice(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::copy(from, to,
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
}

// Starts the device's launcher with `args`, as the device's shell would, with these
// variables set besides the device root.
inline pid_t startLauncher(const ScenarioDevice& device, const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& variables = {}) {
  const std::string program = device.file("Tolvex.exe").string();
  const std::string root = device.root().string();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("QRV_DEVICE_ROOT", root.c_str(), 1);
    for (const auto& variable : variables) ::setenv(variable.first.c_str(), variable.second.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

inline int waitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int runLauncher(const ScenarioDevice& device, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& variables = {}) {
  return waitFor(startLauncher(device, args, variables));
}

}  // namespace maximal
