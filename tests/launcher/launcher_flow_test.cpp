// Whole launcher runs in-process against a temporary device and a stand-in manager that
// records its calls, so that discovery order, deletions and the calls made show exactly.
#include "launcher/launcher.h"
#include "platform/registry.h"
#include "support/row_names.h"
#include "support/temp_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Path of the package folder as the test's own file helpers take it, relative to the temporary
// device's files.
const char* const kMirdak = "Program Files/Agent/Mirdak/";
const char* const kMirdakDevice = "\\Program Files\\Agent\\Mirdak\\";

// A device with the launcher's surroundings: the APPS value and, unless told otherwise, the
// stand-in manager in place of the real one.
class LauncherDevice : public TempDevice {
 public:
  // Passing nullptr leaves no manager library in Windows, which the runs without a usable manager
  // rely on.
  explicit LauncherDevice(const char* managerLibrary = STUB_MANAGER_PATH) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Trellmar\\Dizezurov"), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const Text apps = WSTR("\\Program Files\\Agent");
    // The byte count includes the terminator: the 20 units of the path plus one, times
    // sizeof(WCHAR).
    RegSetValueExW(key, WSTR("APPS"), 0, REG_SZ, reinterpret_cast<const BYTE*>(apps.c_str()),
                   DWORD((apps.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    // Both folders are made up front because copy_file does not create the target's folder, and
    // the tests write into Temp.
    std::filesystem::create_directories(file("Windows"));
    std::filesystem::create_directories(file("Temp"));
    if (managerLibrary != nullptr) {
      std::filesystem::copy_file(managerLibrary, file("Windows/CVConfigManager.1.0.dll"));
    }
  }

  // Converts the UTF-8 line to wide text and runs the launcher in this process, returning its exit
  // value.
  int run(const std::string& commandLine) {
    Text line = textFromUtf8(commandLine);
    return runLauncher(line.c_str());
  }
  Lines calls() const { return device::readStateLines("stub-calls"); }
  void setExportMode(const std::string& mode) const {
    (void)device::appendStateLine("stub-export", mode);
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(file(relative));
  }
};

// With a manager and without one, the shipped QRVConfig.dll in the files root replaces the older
// copy in Windows, so installing does not wait on the manager.
TEST(LauncherRun, InstallsThePluginOnEveryStart) {
  for (const char* manager : {static_cast<const char*>(STUB_MANAGER_PATH),
                              static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(manager ? "with manager" : "without manager");
    LauncherDevice device(manager);
    device.writeFile("QRVConfig.dll", "shipped");
    device.writeFile("Windows/QRVConfig.dll", "older");
    EXPECT_EQ(device.run("/x"), 0);
    EXPECT_EQ(device.readFile("Windows/QRVConfig.dll"), "shipped");
  }
}

// Applied files are deleted. General files go in a fixed order: QRVall, QRVwm, QRVwm65. At most
// one device-family file is applied, and the others stay. getInfo and getConfiguration follow only
// when no device-family file was applied. For example, the mixed case applies QRVall, QRVwm,
// QRVwm65, then ZUMAROall, and leaves TORVA10all.
TEST(LauncherRun, NoArgumentFlowAppliesPackageFilesInOrder) {
  // Here the buffer goes from getInfo to getConfiguration as it is: nothing reads it after.
  struct Case {
    const char* name;
    Lines present;    // files in the package folder
    Lines calls;      // stand-in manager's record
    Lines remaining;  // package files still there afterwards
  };
  const std::string m = kMirdakDevice;
  const Case cases[] = {
      {"nothing there", {}, {"getInfo 512", "getConfiguration 512 dirty"}, {}},
      {"general files only",
       {"QRVwm65.cfg", "QRVall.cfg"},
       {"applyConfiguration " + m + "QRVall.cfg", "applyConfiguration " + m + "QRVwm65.cfg",
        "getInfo 512", "getConfiguration 512 dirty"},
       {}},
      {"first device-family file only",
       {"TORVAall.cfg", "GARVENall.cfg"},
       {"applyConfiguration " + m + "GARVENall.cfg"},
       {"TORVAall.cfg"}},
      {"general and device-family files",
       {"TORVA10all.cfg", "QRVwm.cfg", "ZUMAROall.cfg", "QRVall.cfg", "QRVwm65.cfg"},
       {"applyConfiguration " + m + "QRVall.cfg", "applyConfiguration " + m + "QRVwm.cfg",
        "applyConfiguration " + m + "QRVwm65.cfg", "applyConfiguration " + m + "ZUMAROall.cfg"},
       {"TORVA10all.cfg"}},
      {"names match without regard to case",
       {"qrvall.CFG", "torva10ALL.cfg"},
       {"applyConfiguration " + m + "QRVall.cfg", "applyConfiguration " + m + "TORVA10all.cfg"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherDevice device;
    for (const std::string& name : c.present) device.writeFile(kMirdak + name, "<x/>");
    EXPECT_EQ(device.run(""), 0);
    EXPECT_EQ(device.calls(), c.calls);
    Lines remaining;
    for (const std::string& name : c.present) {
      if (device.exists(kMirdak + name)) remaining.push_back(name);
    }
    EXPECT_EQ(remaining, c.remaining);
  }
}

// A file whose settings the manager could not store stays for the next start, and so do the
// files after it, so that the next start applies them all in their order.
struct NotStoredRow {
  const char* name;
  std::string commandLine;
  Lines present;  // files in the package folder
  std::string notStored;
  Lines calls;
  Lines remaining;  // package files still there afterwards
};

const std::string kMirdakPath = kMirdakDevice;
// In "the last general file", QRVall is applied and deleted. QRVwm65 is applied but not stored, so
// it stays, and ZUMAROall after it is never applied and stays too.
const NotStoredRow kNotStoredRows[] = {
    {"a general file",
     "",
     {"QRVall.cfg", "QRVwm65.cfg", "ZUMAROall.cfg"},
     kMirdakPath + "QRVall.cfg",
     {"applyConfiguration " + kMirdakPath + "QRVall.cfg"},
     {"QRVall.cfg", "QRVwm65.cfg", "ZUMAROall.cfg"}},
    {"the last general file",
     "",
     {"QRVall.cfg", "QRVwm65.cfg", "ZUMAROall.cfg"},
     kMirdakPath + "QRVwm65.cfg",
     {"applyConfiguration " + kMirdakPath + "QRVall.cfg",
      "applyConfiguration " + kMirdakPath + "QRVwm65.cfg"},
     {"QRVwm65.cfg", "ZUMAROall.cfg"}},
    {"the device-family file",
     "",
     {"QRVall.cfg", "ZUMAROall.cfg"},
     kMirdakPath + "ZUMAROall.cfg",
     {"applyConfiguration " + kMirdakPath + "QRVall.cfg",
      "applyConfiguration " + kMirdakPath + "ZUMAROall.cfg"},
     {"ZUMAROall.cfg"}},
    {"a file named on the command line",
     "/i \"" + kMirdakPath + "QRVall.cfg\"",
     {"QRVall.cfg"},
     kMirdakPath + "QRVall.cfg",
     {"applyConfiguration " + kMirdakPath + "QRVall.cfg"},
     {"QRVall.cfg"}},
};

class NotStoredRows : public ::testing::TestWithParam<NotStoredRow> {};

TEST_P(NotStoredRows, TheFileIsKeptWithTheFilesAfterIt) {
  const NotStoredRow& row = GetParam();
  LauncherDevice device;
  for (const std::string& name : row.present) device.writeFile(kMirdak + name, "<x/>");
  (void)device::appendStateLine("stub-not-stored", row.notStored);
  EXPECT_EQ(device.run(row.commandLine), 0);
  EXPECT_EQ(device.calls(), row.calls);
  Lines remaining;
  for (const std::string& name : row.present) {
    if (device.exists(kMirdak + name)) remaining.push_back(name);
  }
  EXPECT_EQ(remaining, row.remaining);
}

INSTANTIATE_TEST_SUITE_P(, NotStoredRows, ::testing::ValuesIn(kNotStoredRows),
                         RowsNamedBy<&NotStoredRow::name>());

// Longer than the path buffer, so the import line is cut.
const std::string kLongName(300, 'n');

struct DispatchCase {
  const char* name;
  std::string line;
  Lines calls;
  bool fileRemains;  // files/Temp/a b.cfg
};
// Quotes may sit inside a word and are dropped, and a differently cased path still names the same
// file and deletes it. A second blank makes an empty argument 2, and nothing is called. An option
// word must match whole, so "/imports" is refused.
const DispatchCase kDispatchCases[] = {
    {"import", "/i \"\\Temp\\a b.cfg\"", {"applyConfiguration \\Temp\\a b.cfg"}, false},
    {"import, long word in mixed case", "/ImPoRt \"\\Temp\\a b.cfg\"",
     {"applyConfiguration \\Temp\\a b.cfg"}, false},
    {"import, path named differently", "/I \\temp\\\"A B\".CFG",
     {"applyConfiguration \\temp\\A B.CFG"}, false},
    {"import without path", "/i", {}, true},
    {"import of a missing file", "/i \\Temp\\missing.cfg", {}, true},
    {"import with an empty argument 2", "/i  \"\\Temp\\a b.cfg\"", {}, true},
    {"unknown option", "/x \"\\Temp\\a b.cfg\"", {}, true},
    {"option word with more", "/imports \"\\Temp\\a b.cfg\"", {}, true},
    {"single blank", " ", {}, true},
    {"export without path", "/E", {}, true},
    {"export", "/EXPORT \\Temp\\out.xml", {"getInfo 512", "getConfiguration 512 clear"}, true},
    {"import of an over-long path", "/i \\Temp\\" + kLongName, {}, true},
};

class LauncherRunRows : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(LauncherRunRows, OptionDispatch) {
  const DispatchCase& c = GetParam();
  LauncherDevice device;
  device.writeFile("Temp/a b.cfg", "<x/>");
  // The first 249 units of the long name. The over-long import must neither apply nor delete this
  // file, which the last expectation checks in every row.
  device.writeFile("Temp/" + kLongName.substr(0, 249), "<x/>");  // what the cut path names
  EXPECT_EQ(device.run(c.line), 0);
  EXPECT_EQ(device.calls(), c.calls);
  EXPECT_EQ(device.exists("Temp/a b.cfg"), c.fileRemains);
  EXPECT_TRUE(device.exists("Temp/" + kLongName.substr(0, 249)));
}

INSTANTIATE_TEST_SUITE_P(, LauncherRunRows, ::testing::ValuesIn(kDispatchCases),
                         RowsNamedBy<&DispatchCase::name>());

TEST(LauncherRun, ExportCopiesTheManagersFileAndDeletesIt) {
  LauncherDevice device;
  device.writeFile("Temp/out.xml", "old");
  device.run("/e \\Temp\\out.xml");
  EXPECT_EQ(device.readFile("Temp/out.xml"), "<exported/>");
  EXPECT_FALSE(device.exists("Temp/CVConfiguration.xml"));
}

TEST(LauncherRun, ExportNeverDestroysAFile) {
  // 511 units: what is left of a longer path when the buffer's last unit is cut off.
  const std::string folder(250, 'a'), name(254, 'b');
  const std::string cutPath = "\\Temp\\" + folder + "\\" + name;
  struct Case {
    const char* name;
    std::string mode;    // what the stand-in's getConfiguration does
    std::string target;  // argument 2
    bool exportKept;     // files/Temp/CVConfiguration.xml afterwards
    std::string other;   // a file below files/ that must be neither copied nor deleted
  };
  // When the target is the manager's own file, even spelled with slashes, "." or other case,
  // nothing is deleted. When the manager names no usable path, nothing is copied, and the file
  // named by the cut path is left as it was.
  const Case cases[] = {
      {"target is the manager's file", "normal", "\\Temp\\CVConfiguration.xml", true, ""},
      {"same file, named differently", "normal", "/TEMP//.\\cvconfiguration.XML", true, ""},
      {"manager names no file", "empty", "\\Temp\\out.xml", false, ""},
      {"manager fills the whole buffer", "full", "\\Temp\\out.xml", false, ""},
      {"manager leaves the path unterminated", "unterminated:" + cutPath, "\\Temp\\out.xml",
       false, "Temp/" + folder + "/" + name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherDevice device;
    device.setExportMode(c.mode);
    if (!c.other.empty()) device.writeFile(c.other, "other");
    EXPECT_EQ(device.run("/e " + c.target), 0);
    EXPECT_EQ(device.exists("Temp/CVConfiguration.xml"), c.exportKept);
    // Absent in every case: Temp/out.xml is never created beforehand, and no export reaches it.
    EXPECT_EQ(device.exists("Temp/out.xml"), false);
    if (c.exportKept) {
      EXPECT_EQ(device.readFile("Temp/CVConfiguration.xml"), "<exported/>");
    }
    if (!c.other.empty()) {
      EXPECT_EQ(device.readFile(c.other), "other");
    }
    // The calls are the same in every case: how the manager's reply is handled changes only the
    // files.
    EXPECT_EQ(device.calls(), (Lines{"getInfo 512", "getConfiguration 512 clear"}));
  }
}

// A missing library and one lacking an entry point both end with exit value 0 and no recorded
// calls, for the no-argument flow and for an import alike. Both the package file and the import
// file stay for a later start.
TEST(LauncherRun, EndsQuietlyWithoutAUsableManager) {
  for (const char* manager : {static_cast<const char*>(nullptr),
                              static_cast<const char*>(STUB_MANAGER_PARTIAL_PATH)}) {
    SCOPED_TRACE(manager ? "entry point missing" : "library missing");
    LauncherDevice device(manager);
    device.writeFile(std::string(kMirdak) + "QRVall.cfg", "<x/>");
    device.writeFile("Temp/a.cfg", "<x/>");
    EXPECT_EQ(device.run(""), 0);
    EXPECT_EQ(device.run("/i \\Temp\\a.cfg"), 0);
    EXPECT_TRUE(device.exists(std::string(kMirdak) + "QRVall.cfg"));
    EXPECT_TRUE(device.exists("Temp/a.cfg"));
    EXPECT_TRUE(device.calls().empty());
  }
}

}  // namespace
