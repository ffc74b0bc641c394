// The registry file itself: its text, hand-edited files, and files that cannot be read.
#include "platform/device.h"
#include "platform/registry.h"

#include "support/row_names.h"
#include "support/temp_device.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads the file's bytes unchanged; binary mode keeps CR LF and byte-order marks as they are,
// because the tests compare them exactly.
std::string readHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the file's contents with text, byte for byte; binary mode keeps "\n" a single byte on
// every host.
void writeHostFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The device's registry file, state/registry.reg below the device root, which every Reg call in
// these tests reads and writes.
std::filesystem::path registryFile(const TempDevice& dev) {
  return dev.root() / "state" / "registry.reg";
}

// Creates or opens the key with full access. A failure is recorded by EXPECT_EQ, and the caller
// then gets the null key back.
HKEY create(HKEY root, const WCHAR* path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

// Stores the data exactly as given, without checking that it suits the type, so tests can store a
// three-byte dword or a text without a terminator.
LONG setBytes(HKEY key, const WCHAR* name, DWORD type, const std::vector<BYTE>& data) {
  return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

// The UTF-16 units of text, terminator included, as bytes: "ab" gives 6 bytes, 61 00 62 00 00 00
// on a little-endian host.
std::vector<BYTE> text16(const WCHAR* text) {
  auto p = reinterpret_cast<const BYTE*>(text);
  return std::vector<BYTE>(p, p + (textLength(text) + 1) * sizeof(WCHAR));
}

struct Read {
  LONG status;
  DWORD type;
  std::vector<BYTE> data;
};

// Opens the key and reads one value into a 512-byte buffer. status holds the first failing call,
// and data stays empty unless both calls succeed.
Read query(HKEY root, const WCHAR* path, const WCHAR* name) {
  HKEY key = nullptr;
  Read r{RegOpenKeyExW(root, path, 0, KEY_READ, &key), 0, {}};
  if (r.status != ERROR_SUCCESS) return r;
  BYTE buffer[512];
  DWORD size = sizeof buffer;
  r.status = RegQueryValueExW(key, name, nullptr, &r.type, buffer, &size);
  if (r.status == ERROR_SUCCESS) r.data.assign(buffer, buffer + size);
  RegCloseKey(key);
  return r;
}

// Each ancestor key gets its own section, values follow their key's line, and a blank line ends
// each section. The text is LF-ended UTF-8 with no byte-order mark.
TEST(RegistryFile, WritesReadableExportText) {
  TempDevice dev;
  HKEY agent = create(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Trellmar\\Dizezurov"));
  ASSERT_EQ(setBytes(agent, WSTR("APPS"), REG_SZ, text16(WSTR("\\Program Files\\Agent"))),
            ERROR_SUCCESS);
  // Quotes in the name and backslashes in the text are escaped with a backslash, and the non-ASCII
  // character is written as UTF-8.
  ASSERT_EQ(setBytes(agent, WSTR("Say \"x\""), REG_SZ, text16(WSTR("caf\u00E9"))), ERROR_SUCCESS);
  // The empty name is the key's default value, which the file writes as @.
  ASSERT_EQ(setBytes(agent, WSTR(""), REG_DWORD, {0x0a, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(setBytes(agent, WSTR("Blob"), REG_BINARY, {1, 2, 0xab}), ERROR_SUCCESS);
  // A text holding a line break cannot stay on one quoted line, so it is written as hex(1): the
  // UTF-16 bytes of a, LF, b and the terminator.
  ASSERT_EQ(setBytes(agent, WSTR("Lines"), REG_SZ, text16(WSTR("a\nb"))), ERROR_SUCCESS);
  // Type 2 comes out as hex(2) with its bytes exactly as stored.
  ASSERT_EQ(setBytes(agent, WSTR("Expand"), 2, {'%', 0, 0, 0}), ERROR_SUCCESS);
  RegCloseKey(agent);
  HKEY user = create(HKEY_CURRENT_USER, WSTR("Software\\Corvane"));
  ASSERT_EQ(setBytes(user, WSTR("ConfigFiltersOff"), REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  RegCloseKey(user);

  EXPECT_EQ(readHostFile(registryFile(dev)),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trellmar]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trellmar\\Dizezurov]\n"
            "\"APPS\"=\"\\\\Program Files\\\\Agent\"\n"
            "\"Say \\\"x\\\"\"=\"caf\xC3\xA9\"\n"
            "@=dword:0000000a\n"
            "\"Blob\"=hex:01,02,ab\n"
            "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\n"
            "\"Expand\"=hex(2):25,00,00,00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Corvane]\n"
            "\"ConfigFiltersOff\"=dword:00000001\n"
            "\n");
}

// The reader accepts a hand-edited file: a UTF-8 byte-order mark, CR LF, ; comments after blanks,
// a lower-case root and the HKCU short form, and a doubled separator. It also accepts blanks after
// ] and around =, upper-case DWORD and HEX, one-digit bytes, and a hex list continued onto the
// next line.
TEST(RegistryFile, HandEditedFileParses) {
  TempDevice dev;
  // Bytes 00 to 18 (25 of them), a backslash continuation, then 19 to 1b: 28 bytes in all, the
  // 0x1c that longBytes is built from below.
  std::string longHex = "hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,"
                        "16,17,18,\\\r\n  19,1a,1b\r\n";
  writeHostFile(registryFile(dev),
                "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                "\r\n"
                "; the agent's folder\r\n"
                "[hkey_local_machine\\Software\\\\Trellmar\\Dizezurov]   \r\n"
                "\"Apps\" = \"\\\\Program Files\\\\Agent\"\r\n"
                "\r\n"
                "   ; a comment after blanks\r\n"
                "[HKCU\\Software\\Corvane]\r\n"
                "\"ConfigFiltersOff\"=DWORD:A\r\n"
                "\"Odd\"=HEX:1,Ab, ff\r\n"
                "\"Long\"=" + longHex +
                "\"Twice\"=dword:1\r\n"
                "\"twice\"=dword:2\r\n");
  struct Case {
    const char* name;
    HKEY root;
    const WCHAR* key;
    const WCHAR* value;
    DWORD type;
    std::vector<BYTE> data;
  };
  std::vector<BYTE> longBytes;
  for (int i = 0; i < 0x1c; ++i) longBytes.push_back(static_cast<BYTE>(i));
  // Each lookup uses a letter case the file does not, so key and value names match in any case.
  // Twice and twice are the same value, and the later line wins.
  const Case cases[] = {
      {"text under a lower-case root", HKEY_LOCAL_MACHINE, WSTR("SOFTWARE\\Trellmar\\Dizezurov"),
       WSTR("APPS"), REG_SZ, text16(WSTR("\\Program Files\\Agent"))},
      {"dword in upper case", HKEY_CURRENT_USER, WSTR("Software\\Corvane"),
       WSTR("configfiltersoff"), REG_DWORD, {10, 0, 0, 0}},
      {"hex with odd digits and blanks", HKEY_CURRENT_USER, WSTR("Software\\Corvane"),
       WSTR("Odd"), REG_BINARY, {1, 0xab, 0xff}},
      {"hex over two lines", HKEY_CURRENT_USER, WSTR("Software\\Corvane"), WSTR("Long"),
       REG_BINARY, longBytes},
      {"later line wins", HKEY_CURRENT_USER, WSTR("Software\\Corvane"), WSTR("TWICE"), REG_DWORD,
       {2, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Read r = query(c.root, c.key, c.value);
    // On failure, the registry's status explains what was wrong with the file.
    ASSERT_EQ(r.status, ERROR_SUCCESS) << c.name << ": " << device::registryStatus().problem();
    EXPECT_EQ(r.type, c.type) << c.name;
    EXPECT_EQ(r.data, c.data) << c.name;
  }
  // Intermediate keys that the file only implies exist.
  HKEY middle = nullptr;
  // Only SOFTWARE\Trellmar\Dizezurov has a line of its own, yet its ancestor opens.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("software\\trellmar"), 0, KEY_READ, &middle),
            ERROR_SUCCESS);
  RegCloseKey(middle);
}

// The '=' of a value line is the one after its name: an '=' inside a quoted name or text,
// followed by "hex", makes nothing a hex list, and a backslash ending a text is its own.
TEST(RegistryFile, EqualsSignsInsideQuotesAreText) {
  TempDevice dev;
  // The file holds four values. One is a text that contains =hex and ends in an escaped backslash.
  // Another is a name containing =hex. A third is a name containing = with blanks around the real
  // =. The last is a default value whose hex list continues on a tab-indented line.
  writeHostFile(registryFile(dev),
                "Windows Registry Editor Version 5.00\n\n"
                "[HKEY_CURRENT_USER\\Software\\Corvane]\n"
                "\"Path\"=\"\\\\dir=hex\\\\\"\n"
                "\"Name=hex\"=dword:7\n"
                "\"List=1\" = hex:01,\\\n"
                "  02\n"
                "@=hex:0a,\\\n"
                "\t0b\n");
  struct Case {
    const WCHAR* value;
    DWORD type;
    std::vector<BYTE> data;
  };
  const Case cases[] = {
      {WSTR("Path"), REG_SZ, text16(WSTR("\\dir=hex\\"))},
      {WSTR("Name=hex"), REG_DWORD, {7, 0, 0, 0}},
      {WSTR("List=1"), REG_BINARY, {1, 2}},
      {WSTR(""), REG_BINARY, {0x0a, 0x0b}},
  };
  for (const auto& c : cases) {
    Read r = query(HKEY_CURRENT_USER, WSTR("Software\\Corvane"), c.value);
    ASSERT_EQ(r.status, ERROR_SUCCESS)
        << textToUtf8(c.value) << ": " << device::registryStatus().problem();
    EXPECT_EQ(r.type, c.type) << textToUtf8(c.value);
    EXPECT_EQ(r.data, c.data) << textToUtf8(c.value);
  }
}

// Values the writer must not lose: text beyond ASCII, including a character beyond the basic
// plane, a text without a terminator, an unpaired surrogate, a three-byte dword, a 200-byte binary
// and type 0xb. Each must read back from the file with its type and exact bytes.
TEST(RegistryFile, WrittenTextReadsBackExactly) {
  TempDevice dev;
  HKEY key = create(HKEY_CURRENT_USER, WSTR("Software\\Round"));
  const std::vector<std::pair<DWORD, std::vector<BYTE>>> values = {
      {REG_SZ, text16(WSTR("\\\"\u4E2D\U0001F600"))},
      {REG_SZ, {'a', 0}},  // no terminator
      {REG_SZ, {0xd800 & 0xff, 0xd8, 0, 0}},  // an unpaired surrogate
      {REG_DWORD, {1, 2, 3}},  // a short number
      {REG_BINARY, std::vector<BYTE>(200, 0x5a)},
      {0xb, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Names v0 to v5, one per value.
    Text name = WSTR("v") + Text(1, static_cast<WCHAR>('0' + i));
    ASSERT_EQ(setBytes(key, name.c_str(), values[i].first, values[i].second), ERROR_SUCCESS);
  }
  RegCloseKey(key);
  // Rewritten by hand with the same text: the values come from parsing it again.
  std::string text = readHostFile(registryFile(dev));
  // Removing the file before writing the same text back makes a new file in place of the one last
  // read.
  std::filesystem::remove(registryFile(dev));
  writeHostFile(registryFile(dev), text);
  for (std::size_t i = 0; i < values.size(); ++i) {
    Text name = WSTR("v") + Text(1, static_cast<WCHAR>('0' + i));
    Read r = query(HKEY_CURRENT_USER, WSTR("Software\\Round"), name.c_str());
    ASSERT_EQ(r.status, ERROR_SUCCESS) << i << ": " << device::registryStatus().problem();
    EXPECT_EQ(r.type, values[i].first) << i;
    EXPECT_EQ(r.data, values[i].second) << i;
  }
}

// A missing file is an empty registry; an empty file is what a cut-off write leaves, and is
// refused with the other unreadable files below.
TEST(RegistryFile, MissingFileIsAnEmptyRegistry) {
  TempDevice dev;
  HKEY key = nullptr;
  // ERROR_FILE_NOT_FOUND rather than ERROR_BADDB: with no file there is simply no SOFTWARE key.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE"), 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  writeHostFile(registryFile(dev), "");
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, WSTR("SOFTWARE"), 0, KEY_READ, &key), ERROR_BADDB);
}

// For each bad file, every call, whether it reads or writes, answers ERROR_BADDB. The status names
// the file and line as path:line:, and the file's bytes are left exactly as written.
TEST(RegistryFile, UnreadableFileIsReportedAndNeverTouched) {
  struct Case {
    const char* name;
    std::string text;
    int line;
  };
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  const Case cases[] = {
      {"no header", "[HKEY_CURRENT_USER\\Software]\n", 1},
      {"older header", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n", 1},
      {"value before a key", header + "\"a\"=\"b\"\n", 3},
      {"unknown root", header + "[HKEY_CLASSES_ROOT\\x]\n", 3},
      {"unclosed key", header + "[HKEY_CURRENT_USER\\x\n", 3},
      {"unclosed text", header + "[HKEY_CURRENT_USER\\x]\n\"a\"=\"b\n", 4},
      {"bad dword", header + "[HKEY_CURRENT_USER\\x]\n\"a\"=dword:123456789\n", 4},
      {"bad hex", header + "[HKEY_CURRENT_USER\\x]\n\"a\"=hex:01,zz\n", 4},
      {"unknown value form", header + "[HKEY_CURRENT_USER\\x]\n\"a\"=12\n", 4},
      {"stray line", header + "[HKEY_CURRENT_USER\\x]\nname=1\n", 4},
      {"deletion", header + "[HKEY_CURRENT_USER\\x]\n\"a\"=-\n", 4},
      {"not UTF-8", header + "[HKEY_CURRENT_USER\\x]\n\"a\"=\"\xff\"\n", 4},
      {"empty", "", 1},
      {"cut inside a line", header + "[HKEY_CURRENT_USER\\x]\n\"a\"=dword:0000", 4},
      {"cut inside the header", "Windows Registry Ed", 1},
      // A text holding "=hex" and ending in a backslash is no hex list: nothing is joined to it.
      {"text ending in a backslash",
       header + "[HKEY_CURRENT_USER\\x]\n\"a\"=\"b=hex\\\n\\\\c\"\n", 4},
      {"text before a [key] line",
       header + "[HKEY_CURRENT_USER\\x]\n\"a\"=\"=hex\\\n[HKEY_CURRENT_USER\\y]\"\n", 4},
      {"text before a line not UTF-8",
       header + "[HKEY_CURRENT_USER\\x]\n\"a\"=\"=hex\\\n\xff\"\n", 4},
      // A hex list's continuation is checked as a line of its own.
      {"continuation not UTF-8",
       header + "[HKEY_CURRENT_USER\\x]\n\"a\"=hex:01,\\\n  02,\xff\n", 5},
      {"continued by a [key] line",
       header + "[HKEY_CURRENT_USER\\x]\n\"a\"=hex:01,\\\n[HKEY_CURRENT_USER\\y]\n", 5},
      {"continued by nothing", header + "[HKEY_CURRENT_USER\\x]\n\"a\"=hex:01,\\\n\n", 5},
  };
  for (const auto& c : cases) {
    TempDevice dev;
    const auto path = registryFile(dev);
    writeHostFile(path, c.text);
    HKEY key = nullptr;
    // one is the dword the set call tries to store; size receives the query's length.
    DWORD size = 0, one = 1;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, WSTR("x"), 0, KEY_READ, &key), ERROR_BADDB)
        << c.name;
    std::string problem = device::registryStatus().problem();
    EXPECT_NE(problem.find(path.string() + ":" + std::to_string(c.line) + ":"),
              std::string::npos)
        << c.name << ": " << problem;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, WSTR("y"), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_BADDB)
        << c.name;
    EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, WSTR("v"), 0, REG_DWORD,
                             reinterpret_cast<BYTE*>(&one), 4),
              ERROR_BADDB)
        << c.name;
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, WSTR("v"), nullptr, nullptr, nullptr, &size),
              ERROR_BADDB)
        << c.name;
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, WSTR("x")), ERROR_BADDB) << c.name;
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_BADDB) << c.name;
    // Even the refused writes left the bad file untouched.
    EXPECT_EQ(readHostFile(path), c.text) << c.name;
  }
}

// The path of a key `levels` names deep, each name "a".
Text deepPath(std::size_t levels) {
  // deepPath(3) is a\a\a. Levels of 0 and 1 both give a single a.
  Text path = WSTR("a");
  for (std::size_t i = 1; i < levels; ++i) path += WSTR("\\a");
  return path;
}

TEST(RegistryFile, KeysLieAtMost512LevelsDeep) {
  // The last case is the one-line file that once cost time and memory with the square of its
  // depth and then overflowed the stack.
  struct Case {
    const char* name;
    std::size_t levels;
    bool read;
  };
  const Case cases[] = {
      {"at the limit", 512, true},
      {"one level deeper", 513, false},
      {"twenty thousand levels", 20000, false},
  };
  for (const auto& c : cases) {
    TempDevice dev;
    const Text path = deepPath(c.levels);
    // A file with one key line, under the HKLM short form, holding the single dword 7.
    writeHostFile(registryFile(dev), "Windows Registry Editor Version 5.00\n\n[HKLM\\" +
                                         textToUtf8(path.c_str()) + "]\n\"v\"=dword:7\n");
    Read r = query(HKEY_LOCAL_MACHINE, path.c_str(), WSTR("v"));
    if (c.read) {
      EXPECT_EQ(r.status, ERROR_SUCCESS) << c.name << ": " << device::registryStatus().problem();
      EXPECT_EQ(r.data, (std::vector<BYTE>{7, 0, 0, 0})) << c.name;
    } else {
      EXPECT_EQ(r.status, ERROR_BADDB) << c.name;
      const std::string problem = device::registryStatus().problem();
      EXPECT_NE(problem.find(":3: the key lies more than 512 levels below its root"),
                std::string::npos)
          << c.name << ": " << problem;
    }
  }
}

TEST(RegistryFile, CreatingAKeyDeeperThan512LevelsIsRefused) {
  TempDevice dev;
  auto createBelow = [](HKEY parent, const Text& path, HKEY* key, DWORD* disposition) {
    return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                           disposition);
  };
  HKEY key = nullptr;
  DWORD disposition = 0;
  // 512 levels below HKEY_LOCAL_MACHINE is the deepest key that may be created.
  ASSERT_EQ(createBelow(HKEY_LOCAL_MACHINE, deepPath(512), &key, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  // One level more is refused with ERROR_INVALID_PARAMETER, and the out key is left null.
  EXPECT_EQ(createBelow(HKEY_LOCAL_MACHINE, deepPath(513), &key, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key, nullptr);
  // Counted from the root, also when the call starts at a key that is deep already.
  HKEY middle = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, deepPath(500).c_str(), 0, KEY_ALL_ACCESS, &middle),
            ERROR_SUCCESS);
  // 500 + 12 = 512 levels from the root. That key was made by the first create, so it is opened.
  // 500 + 13 = 513 is refused below.
  EXPECT_EQ(createBelow(middle, deepPath(12), &key, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  EXPECT_EQ(createBelow(middle, deepPath(13), &key, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(middle);
  // The file keeps what was created and reads back.
  std::string text = readHostFile(registryFile(dev));
  // Written again so the keys come from parsing the file, which must hold all 512 levels and none
  // deeper.
  std::filesystem::remove(registryFile(dev));
  writeHostFile(registryFile(dev), text);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, deepPath(512).c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS) << device::registryStatus().problem();
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, deepPath(513).c_str(), 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

TEST(RegistryFile, StatusExplainsABadFileUntilItIsWholeAgain) {
  TempDevice dev;
  const auto path = registryFile(dev);
  const std::string key = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\x]\n";
  writeHostFile(path, key + "not a value\n");
  EXPECT_EQ(query(HKEY_CURRENT_USER, WSTR("x"), WSTR("v")).status, ERROR_BADDB);
  device::Result bad = device::registryStatus();
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.problem().find(path.string() + ":4:"), std::string::npos) << bad.problem();
  writeHostFile(path, key + "\"v\"=dword:7\n");
  EXPECT_EQ(query(HKEY_CURRENT_USER, WSTR("x"), WSTR("v")).status, ERROR_SUCCESS);
  EXPECT_TRUE(device::registryStatus()) << device::registryStatus().problem();
}

TEST(RegistryFile, ChangeByHandIsSeenByTheNextCall) {
  TempDevice dev;
  HKEY key = create(HKEY_CURRENT_USER, WSTR("Software\\Corvane"));
  ASSERT_EQ(setBytes(key, WSTR("n"), REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_EQ(query(HKEY_CURRENT_USER, WSTR("Software\\Corvane"), WSTR("n")).data,
            (std::vector<BYTE>{1, 0, 0, 0}));
  std::string text = readHostFile(registryFile(dev));
  // 14 is the length of dword:00000001, so the file keeps its size and only its content and time
  // change.
  text.replace(text.find("dword:00000001"), 14, "dword:00000002");
  writeHostFile(registryFile(dev), text);  // in place, same size
  // A later modification time marks the change even within the same size.
  auto later = std::filesystem::last_write_time(registryFile(dev)) + std::chrono::seconds(2);
  std::filesystem::last_write_time(registryFile(dev), later);
  EXPECT_EQ(query(HKEY_CURRENT_USER, WSTR("Software\\Corvane"), WSTR("n")).data,
            (std::vector<BYTE>{2, 0, 0, 0}));
  RegCloseKey(key);
}

// The registry file as the platform's registry editor writes it, and files in encodings
// this system does not read, refused by their name.
struct EncodingRow {
  const char* name;
  std::string bytes;
  const char* refusal;  // null: the file reads
};

// Text in the form the platform's registry editor writes: CR LF, a blank line after the key, and
// non-ASCII characters that the row test expects back in Page as UTF-16.
const char kEditorText[] =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane]\r\n"
    "\"Page\"=\"\\\\Windows\\\\St\xC3\xB6rung \xE2\x80\x93 bitte.htm\"\r\n"
    "\"Count\"=dword:00000007\r\n\r\n";

// `utf8` (no characters beyond the basic plane) as UTF-16 bytes, little- or big-endian, with
// or without a byte-order mark.
std::string utf16(const std::string& utf8, bool bigEndian, bool mark) {
  // Only basic-plane characters, since each unit is written alone as two bytes. The mark FEFF
  // becomes FF FE little-endian or FE FF big-endian.
  Text text = textFromUtf8(utf8);
  if (mark) text.insert(text.begin(), WCHAR(0xFEFF));
  std::string bytes;
  for (WCHAR unit : text) {
    // Each unit splits into its low and high byte; W, 0x0057, gives 57 00 little-endian and 00 57
    // big-endian.
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// A UTF-32LE mark begins with the same two bytes as a UTF-16LE mark, yet that row expects a
// refusal naming UTF-32LE. One extra byte makes the length odd, which cuts inside a character. 76
// bytes is 38 units, so 00 D8 is inserted on a unit boundary as the lone unit D800.
const EncodingRow kEncodingRows[] = {
    {"UTF-16LE with a byte-order mark", utf16(kEditorText, false, true), nullptr},
    {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + std::string(kEditorText), nullptr},
    {"UTF-16BE with a byte-order mark", utf16(kEditorText, true, true),
     ":1: the file is UTF-16BE; a registry file is UTF-8, or UTF-16LE with a byte-order mark"},
    {"UTF-32LE with a byte-order mark", "\xFF\xFE" + std::string("\0\0W\0\0\0", 6),
     ":1: the file is UTF-32LE"},
    {"UTF-16LE without a byte-order mark", utf16(kEditorText, false, false),
     ":1: the file is UTF-16LE without a byte-order mark"},
    {"UTF-16LE cut inside a character", utf16(kEditorText, false, true) + "\n",
     ": the file ends inside a UTF-16 character (it was cut off)"},
    {"UTF-16LE cut inside a line", utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\x]\r\n\"a\"=dw", false, true),
     ":4: the file ends inside a line (it was cut off)"},
    {"UTF-16LE with half a character",
     utf16(kEditorText, false, true).substr(0, 76) + std::string("\x00\xD8", 2) +
         utf16(kEditorText, false, true).substr(76),
     ": the UTF-16 text holds half of a character (an unpaired surrogate)"},
    {"an 8-bit code page",
     "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"St\xF6rung\"\n",
     ":4: the text is not UTF-8 (a file in an 8-bit code page must be saved as UTF-8 or as "
     "UTF-16LE)"},
};

class EncodingRows : public ::testing::TestWithParam<EncodingRow> {};

TEST_P(EncodingRows, TheFileReadsOrIsRefusedByItsEncoding) {
  const EncodingRow& row = GetParam();
  TempDevice dev;
  const auto path = registryFile(dev);
  writeHostFile(path, row.bytes);
  // Asked for page although the file says Page, so the lookup also checks letter case.
  Read page = query(HKEY_CURRENT_USER, WSTR("Software\\Corvane"), WSTR("page"));
  if (row.refusal) {
    EXPECT_EQ(page.status, ERROR_BADDB);
    EXPECT_NE(device::registryStatus().problem().find(row.refusal), std::string::npos)
        << device::registryStatus().problem();
    EXPECT_EQ(readHostFile(path), row.bytes) << "a file refused is never touched";
    return;
  }
  ASSERT_EQ(page.status, ERROR_SUCCESS) << device::registryStatus().problem();
  EXPECT_EQ(page.data, text16(WSTR("\\Windows\\St\u00f6rung \u2013 bitte.htm")));
  EXPECT_EQ(query(HKEY_CURRENT_USER, WSTR("Software\\Corvane"), WSTR("count")).data,
            (std::vector<BYTE>{7, 0, 0, 0}));
  // Written back as UTF-8, as every registry file this system writes.
  HKEY key = create(HKEY_CURRENT_USER, WSTR("Software\\Corvane"));
  // Setting a value rewrites the file as UTF-8 with LF endings and no mark, whatever encoding was
  // read. The Page text must come back as the same escaped UTF-8.
  ASSERT_EQ(setBytes(key, WSTR("Count"), REG_DWORD, {8, 0, 0, 0}), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string written = readHostFile(path);
  EXPECT_EQ(written.rfind("Windows Registry Editor Version 5.00\n", 0), 0u) << written;
  EXPECT_NE(written.find("\"Page\"=\"\\\\Windows\\\\St\xC3\xB6rung \xE2\x80\x93 bitte.htm\""),
            std::string::npos)
      << written;
}

INSTANTIATE_TEST_SUITE_P(, EncodingRows, ::testing::ValuesIn(kEncodingRows),
                         RowsNamedBy<&EncodingRow::name>());

// Lists value names by index until enumeration stops succeeding. length is reset to 64 each time
// because the call overwrites it with the name's length.
std::vector<std::string> valueNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    WCHAR name[64];
    DWORD length = 64;
    if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.push_back(textToUtf8(name));
  }
  return names;
}

// The same enumeration as valueNames, for subkey names.
std::vector<std::string> subkeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    WCHAR name[64];
    DWORD length = 64;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.push_back(textToUtf8(name));
  }
  return names;
}

// A key's values and subkeys are found through an index: by name in any letter case, in their
// stored order, through removals and additions, in this process and read back from the file.
TEST(RegistryFile, ValuesAndSubkeysKeepTheirNamesAndOrderThroughRemovals) {
  TempDevice dev;
  HKEY key = create(HKEY_CURRENT_USER, WSTR("Software\\Big"));
  std::vector<std::string> values, subkeys;
  {
    device::Lock call;  // one commit for the lot
    // Value i is stored as the dword i: 299 = 256 + 43 gives 43, 1, 0, 0.
    for (int i = 0; i < 300; ++i) {
      const std::string name = "Value" + std::to_string(i);
      ASSERT_EQ(setBytes(key, textFromUtf8(name).c_str(), REG_DWORD,
                         {BYTE(i), BYTE(i >> 8), 0, 0}),
                ERROR_SUCCESS);
      values.push_back(name);
      const std::string sub = "Key" + std::to_string(i);
      RegCloseKey(create(key, textFromUtf8(sub).c_str()));
      subkeys.push_back(sub);
    }
    // Every third removed (named in another letter case), and one added again: it goes last.
    for (int i = 0; i < 300; i += 3) {
      // Multiples of 3 are removed by upper-case names: 100 values and 100 subkeys.
      ASSERT_EQ(RegDeleteValueW(key, textFromUtf8("VALUE" + std::to_string(i)).c_str()),
                ERROR_SUCCESS);
      ASSERT_EQ(RegDeleteKeyW(key, textFromUtf8("KEY" + std::to_string(i)).c_str()),
                ERROR_SUCCESS);
    }
    // value0 was removed as VALUE0, so it is gone under any spelling.
    ASSERT_EQ(RegDeleteValueW(key, WSTR("value0")), ERROR_FILE_NOT_FOUND);
    // Value3 and Key3, added again after removal, go to the end of the stored order.
    ASSERT_EQ(setBytes(key, WSTR("Value3"), REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);
    RegCloseKey(create(key, WSTR("Key3")));
  }
  std::vector<std::string> keptValues, keptSubkeys;
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 0) continue;
    keptValues.push_back(values[i]);
    keptSubkeys.push_back(subkeys[i]);
  }
  keptValues.push_back("Value3");
  keptSubkeys.push_back("Key3");
  EXPECT_EQ(valueNames(key), keptValues);
  EXPECT_EQ(subkeyNames(key), keptSubkeys);
  EXPECT_EQ(query(HKEY_CURRENT_USER, WSTR("software\\big"), WSTR("value299")).data,
            (std::vector<BYTE>{43, 1, 0, 0}));
  EXPECT_EQ(query(HKEY_CURRENT_USER, WSTR("software\\big"), WSTR("value3")).data,
            (std::vector<BYTE>{3, 0, 0, 0}));
  EXPECT_EQ(query(HKEY_CURRENT_USER, WSTR("software\\big"), WSTR("value6")).status,
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // The same, read from the file by a new process's view of it.
  writeHostFile(registryFile(dev) .string() + ".copy", readHostFile(registryFile(dev)));
  // The copy renamed over the registry file replaces it whole with the same text, so the reads
  // below come from parsing it.
  std::filesystem::rename(registryFile(dev).string() + ".copy", registryFile(dev));
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, WSTR("SOFTWARE\\BIG"), 0, KEY_READ, &again),
            ERROR_SUCCESS);
  EXPECT_EQ(valueNames(again), keptValues);
  EXPECT_EQ(subkeyNames(again), keptSubkeys);
  RegCloseKey(again);
}

}  // namespace
