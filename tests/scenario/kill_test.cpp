// A launcher killed at any moment leaves the device exactly as it was at a boundary of one of
// its manager calls, and the next run finishes the job: a file whose apply was cut off is
// still there and is applied whole, and a file that was applied is never applied again.
//
// Each case kills the launcher with SIGKILL after a random delay within the time a clean run
// takes: `Tolvex /i` of a document that changes every setting of a maximal device, and a bare
// run with two package files, QRVall.cfg (every setting changed) and ZUMAROall.cfg (the first
// application removed, which a second apply would repeat). QRV_KILL_RUNS sets the number of
// cases of each (20 by default; scripts/kill-test runs 200).
#include "maximal_device.h"

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

namespace {

using nlohmann::json;
using maximal::settingsOf;

struct Document {
  std::string place;  // below files/
  std::string content;
};

// Kills the launcher run `args` on copies of `device` (its documents in place) `runs` times.
// `expected[k]` is the settings after the run's first k applies; the rerun must reach the last.
void killRuns(const ScenarioDevice& device, const std::vector<std::string>& args,
              const std::vector<Document>& documents, const std::vector<json>& expected,
              const char* what) {
  // A clean run: how long it takes.
  ScenarioDevice clean;
  maximal::copyDevice(device.root(), clean.root());
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(maximal::runLauncher(clean, args), 0);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(settingsOf(clean), expected.back());
  for (const Document& document : documents) {
    EXPECT_FALSE(clean.exists(document.place)) << "an applied file is deleted";
  }
  EXPECT_TRUE(reportTexts(clean.report(), "errors").empty()) << clean.report().dump();

  const char* runsText = std::getenv("QRV_KILL_RUNS");
  const int runs = runsText ? std::max(1, std::atoi(runsText)) : 20;
  const auto window = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  std::mt19937 random(std::random_device{}());
  std::vector<int> left(expected.size(), 0);
  int reruns = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(std::string(what) + ", run " + std::to_string(run));
    ScenarioDevice killed;
    maximal::copyDevice(device.root(), killed.root());
    const auto delay = std::uniform_int_distribution<long long>(0, window)(random);
    pid_t pid = maximal::startLauncher(killed, args);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGKILL);
    maximal::waitFor(pid);

    const json state = settingsOf(killed);
    std::size_t applied = expected.size();
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (state == expected[k]) applied = k;
    }
    ASSERT_LT(applied, expected.size()) << "killed after " << delay << " us: a state that is "
                                        << "no boundary of a call";
    ++left[applied];
    for (std::size_t k = applied; k < documents.size(); ++k) {
      EXPECT_EQ(killed.readFile(documents[k].place), documents[k].content)
          << "a file whose settings are not on the device is kept whole";
    }
    bool any = false;
    for (const Document& document : documents) any = any || killed.exists(document.place);
    if (any) {
      ++reruns;
      ASSERT_EQ(maximal::runLauncher(killed, args), 0);
      EXPECT_EQ(settingsOf(killed), expected.back())
          << "the rerun reaches the state after one apply of each file";
      for (const Document& document : documents) EXPECT_FALSE(killed.exists(document.place));
    }
  }
  std::cout << what << ": killed " << runs << " times: ";
  for (std::size_t k = 0; k < left.size(); ++k) {
    std::cout << left[k] << (k == 0 ? " left the state before" : " the state after apply " + std::to_string(k))
              << (k + 1 < left.size() ? ", " : "");
  }
  std::cout << ", 0 a mixed state; " << reruns
            << " reruns all reached the state after one apply of each file\n";
}

TEST(KilledLauncher, ImportLeavesTheStateBeforeOrAfterAndTheRerunFinishes) {
  maximal::RunDevice maximal;
  ScenarioDevice& device = maximal.device;
  const std::string& changeAll = maximal.changeAll;
  const std::vector<Document> documents = {{"Temp/change-all.xml", changeAll}};
  const json before = settingsOf(device);
  device.writeFile(documents[0].place, changeAll);
  ScenarioDevice clean;
  maximal::copyDevice(device.root(), clean.root());
  const std::vector<std::string> import = {"/i", "\\Temp\\change-all.xml"};
  ASSERT_EQ(maximal::runLauncher(clean, import), 0);
  const json after = settingsOf(clean);
  ASSERT_NE(before, after);
  killRuns(device, import, documents, {before, after}, "Tolvex /i of a maximal document");
}

TEST(KilledLauncher, BareRunWithTwoPackageFilesAppliesEachOnce) {
  maximal::RunDevice maximal;
  ScenarioDevice& device = maximal.device;
  const std::string& changeAll = maximal.changeAll;
  const std::string folder = "Program Files/Agent/Mirdak/";
  const std::vector<Document> documents = {
      {folder + "QRVall.cfg", changeAll},
      {folder + "ZUMAROall.cfg", maximal::removeFirstApplication()}};
  std::vector<json> expected = {settingsOf(device)};
  device.writeFile(documents[0].place, documents[0].content);
  {
    ScenarioDevice first;
    maximal::copyDevice(device.root(), first.root());
    ASSERT_EQ(maximal::runLauncher(first, {}), 0);
    expected.push_back(settingsOf(first));
  }
  device.writeFile(documents[1].place, documents[1].content);
  {
    ScenarioDevice both;
    maximal::copyDevice(device.root(), both.root());
    ASSERT_EQ(maximal::runLauncher(both, {}), 0);
    expected.push_back(settingsOf(both));
  }
  ASSERT_NE(expected[0], expected[1]);
  ASSERT_NE(expected[1], expected[2]);
  killRuns(device, {}, documents, expected, "a bare run with two package files");
}

}  // namespace
