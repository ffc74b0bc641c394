// The registry's text form: reading and writing registry-export files, and the key tree.
#include "platform/posix/registry_file.h"

#include <atomic>

#include "platform/posix/device_internal.h"

#include <cstdio>
#include <cstring>

namespace regfile {
namespace {

// The first line of a non-empty file must equal this once trailing blanks are trimmed; serialize
// writes it followed by one blank line.
constexpr char kHeader[] = "Windows Registry Editor Version 5.00";
// Indexed by Root; parse accepts either the long or the short name in any letter case, while
// serialize always writes the long one.
const char* const kRootNames[kRootCount] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};
const char* const kRootShortNames[kRootCount] = {"HKLM", "HKCU"};

// Registry types as stored.
constexpr DWORD kString = 1;
// Written as plain "hex:"; any other type that is neither a quotable string nor a four-byte dword
// is written as "hex(type):".
constexpr DWORD kBinary = 3;
// A dword's data is four bytes, lowest first.
constexpr DWORD kDword = 4;

// Keys are indexed by a hash of their root and folded path (FNV-1a over code units), which
// runs along the path: its state at a separator is the hash of the key above.
constexpr std::uint64_t kHashStart = 14695981039346656037ull;
constexpr std::uint64_t kHashFactor = 1099511628211ull;

// Folding the unit before mixing makes paths that differ only in letter case hash alike, which
// locate then confirms unit by unit.
std::uint64_t hashUnit(std::uint64_t hash, WCHAR unit) {
  return (hash ^ static_cast<std::uint16_t>(textFoldCase(unit))) * kHashFactor;
}

// Mixes root + 1 into the start, so each root's empty path gets its own hash. This is also the
// state before the first path unit, so pathHash and the running hash in create agree at every
// prefix.
std::uint64_t rootHash(int root) {
  return (kHashStart ^ static_cast<std::uint64_t>(root + 1)) * kHashFactor;
}

// Equals the state create reaches after the same units, so a key found by either route is indexed
// under the same number.
std::uint64_t pathHash(int root, const Text& path) {
  std::uint64_t hash = rootHash(root);
  for (WCHAR unit : path) hash = hashUnit(hash, unit);
  return hash;
}

// Folds only ASCII letters; any other byte must match exactly. For example "hkcu" equals "HKCU".
bool equalsNoCase(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The size test comes first, so substr is reached only when the whole prefix fits.
bool startsWithNoCase(const std::string& s, std::size_t at, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  return s.size() >= at + n && equalsNoCase(s.substr(at, n), prefix);
}

// Dropping '\r' lets CRLF files read like LF files; leading blanks are kept for skipBlanks to
// handle.
std::string trimRight(const std::string& s) {
  std::size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
  return s.substr(0, end);
}

std::size_t skipBlanks(const std::string& s, std::size_t at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  return at;
}

// -1 marks a non-hex character, so one call both checks and converts.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool validUtf8(const std::string& s) { return textIsUtf8(s.data(), s.size()); }

constexpr char kNotUtf8[] =
    "the text is not UTF-8 (a file in an 8-bit code page must be saved as UTF-8 or as UTF-16LE)";

// The line of `text` (UTF-16 code units) that unit `at` lies on, from 1.
int unitLine(const Text& text, std::size_t at) {
  // Counts the '\n' units before `at`; an `at` past the end counts the whole text.
  int line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

// Compares exactly `length` bytes, so marks that contain zero bytes are compared in full, where
// strlen would stop at the first zero.
bool startsWith(const std::string& s, const char* prefix, std::size_t length) {
  return s.size() >= length && s.compare(0, length, prefix, length) == 0;
}

// A quoted text starting at `at` (the opening quote): \\ and \" are the escapes.
bool readQuoted(const std::string& s, std::size_t& at, std::string& out) {
  // Steps over the opening quote; on return `at` lies just past the closing quote.
  ++at;
  out.clear();
  while (at < s.size()) {
    // The run of plain characters up to the next quote or backslash goes in at once.
    std::size_t special = at;
    while (special < s.size() && s[special] != '"' && s[special] != '\\') ++special;
    out.append(s, at, special - at);
    at = special;
    // The line ended before a closing quote.
    if (at == s.size()) break;
    char c = s[at];
    if (c == '"') {
      ++at;
      return true;
    }
    if (at + 1 < s.size() && (s[at + 1] == '\\' || s[at + 1] == '"')) {
      out += s[at + 1];
      at += 2;
      continue;
    }
    out += c;
    ++at;
  }
  // Reached only when no closing quote was found; `at` is then s.size().
  return false;
}

std::vector<BYTE> utf16Bytes(const Text& text, bool terminate) {
  // Two little-endian bytes per unit. The vector starts zeroed, so the terminator is already in
  // place; "A" with a terminator gives 41 00 00 00.
  std::vector<BYTE> bytes((text.size() + (terminate ? 1 : 0)) * 2, 0);
  BYTE* at = bytes.data();
  for (WCHAR c : text) {
    *at++ = static_cast<BYTE>(c & 0xFF);
    *at++ = static_cast<BYTE>(c >> 8);
  }
  return bytes;
}

// The data of a REG_SZ value as text, when quoting can carry it exactly: one terminator at
// the end, none inside, no line breaks, no unpaired surrogates.
bool stringAsText(const std::vector<BYTE>& data, std::string& utf8) {
  // Needs an even size holding at least the terminating zero unit.
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  // The number of units before the terminator.
  std::size_t units = data.size() / 2 - 1;
  Text text;
  text.reserve(units);
  for (std::size_t i = 0; i <= units; ++i) {
    WCHAR c = static_cast<WCHAR>(data[2 * i] | (data[2 * i + 1] << 8));
    // The last unit must be zero, and the strict conversion refuses unpaired surrogates, so that
    // reading the quoted text back yields the same bytes.
    if (i == units) return c == 0 && textToUtf8Strict(text.c_str(), text.size(), utf8);
    // A zero or a line break before the end cannot be carried by a quoted text on one line.
    if (c == 0 || c == '\n' || c == '\r') return false;
    text += c;
  }
  return false;
}

// The inverse of readQuoted: a backslash goes before each backslash and quote. For example a"b
// becomes "a\"b".
std::string quote(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  out += '"';
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' && s[i] != '"') continue;
    out.append(s, from, i - from);
    out += '\\';
    // Leaving `from` on the character makes the next append copy it after its escape.
    from = i;  // the character itself follows its escape
  }
  out.append(s, from, std::string::npos);
  out += '"';
  return out;
}

// `lineStart` is where the value's line began in `out`, so the name and the prefix count toward
// the first line's width.
void appendHex(std::string& out, std::size_t lineStart, const std::vector<BYTE>& data) {
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Two lowercase digits per byte, with a comma between bytes and none after the last.
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
    if (i + 1 < data.size()) {
      out += ',';
      // Long lists continue on the next line, as exports wrap them.
      if (out.size() - lineStart > 76) {
        // A backslash ends the line and two blanks indent the next. The Parser joins such lines
        // only when the continuation starts with a hex digit, which each byte here does.
        out += "\\\n  ";
        // Starts the new line's count before the two blanks of indent, so they count toward its
        // width.
        lineStart = out.size() - 2;
      }
    }
  }
}

// Reads the UTF-8 text of a file into a Tree and records the first failure in the ParseError; it
// holds references, so content, tree and error must outlive the run.
class Parser {
 public:
  Parser(const std::string& content, Tree& tree, ParseError& error)
      : content_(content), tree_(tree), error_(error) {}

  bool run() {
    splitLines();
    std::size_t i = 0;
    while (i < lines_.size() && trimRight(lines_[i]).empty()) ++i;
    if (i == lines_.size()) return true;  // nothing at all: an empty registry
    if (i != 0 || trimRight(lines_[0]) != kHeader) {
      return fail(static_cast<int>(i) + 1,
                  std::string("the first line must read \"") + kHeader + "\"");
    }
    // The key of the latest [section]; each value line is stored in it.
    Key* current = nullptr;
    for (i = 1; i < lines_.size(); ++i) {
      int lineNumber = static_cast<int>(i) + 1;
      // Every line after the header is checked for UTF-8 before it is read.
      if (!validUtf8(lines_[i])) return fail(lineNumber, kNotUtf8);
      std::string line = trimRight(lines_[i]);
      std::size_t at = skipBlanks(line, 0);
      // Blank lines and lines starting with ';' are skipped.
      if (at == line.size() || line[at] == ';') continue;
      if (line[at] == '[') {
        if (!readSection(line, at, lineNumber, current)) return false;
        continue;
      }
      if (line[at] != '"' && line[at] != '@') {
        return fail(lineNumber, "expected a [key] or a \"name\"=value line");
      }
      if (!current) return fail(lineNumber, "a value before the first [key]");
      // Hex lists may continue over several lines, each but the last ending in a backslash;
      // a backslash at the end of any other value is its own text (or a mistake readValue
      // reports), never a join. Each joined line is checked as every line is.
      const bool hex = isHexValue(line, at);
      // A final line ending in a backslash is not joined; the backslash then stays in the list,
      // and readBytes refuses it.
      while (hex && !line.empty() && line.back() == '\\' && i + 1 < lines_.size()) {
        line.pop_back();
        ++i;
        const int continued = static_cast<int>(i) + 1;
        if (!validUtf8(lines_[i])) return fail(continued, kNotUtf8);
        std::string next = trimRight(lines_[i]);
        const std::size_t from = skipBlanks(next, 0);
        // A continuation must start with a hex digit after its blanks.
        if (from == next.size() || hexDigit(next[from]) < 0) {
          return fail(continued, "a hex list continued by a line without hex bytes");
        }
        line += next.substr(from);
      }
      // Errors in a joined list name the line where the value began.
      if (!readValue(line, at, lineNumber, *current)) return false;
    }
    return true;
  }

 private:
  // Each '\n' ends a line. Because the loop also runs at start == size, "a\n" gives "a" and "",
  // and an empty text gives one empty line.
  void splitLines() {
    std::size_t start = 0;
    // A UTF-8 byte-order mark is dropped before splitting, so the header comparison sees the text
    // itself.
    if (content_.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;  // a byte-order mark
    while (start <= content_.size()) {
      std::size_t end = content_.find('\n', start);
      if (end == std::string::npos) end = content_.size();
      lines_.push_back(content_.substr(start, end - start));
      start = end + 1;
    }
  }

  // Always returns false, so callers can write `return fail(...)`.
  bool fail(int line, const std::string& message) {
    error_.line = line;
    error_.message = message;
    return false;
  }

  // Whether the value line whose name starts at `at` holds hex data: the '=' that counts is
  // the one after the name, never one inside a quoted name or text.
  static bool isHexValue(const std::string& line, std::size_t at) {
    // '@' is the default value, which has no quoted name.
    if (line[at] == '@') {
      ++at;
    } else {
      std::string name;
      // An unclosed name is not a hex value; readValue then reports the missing quote.
      if (!readQuoted(line, at, name)) return false;
    }
    at = skipBlanks(line, at);
    return at < line.size() && line[at] == '=' &&
           startsWithNoCase(line, skipBlanks(line, at + 1), "hex");
  }

  bool readSection(const std::string& line, std::size_t at, int lineNumber, Key*& current) {
    // The last ']' closes the name, so a key name may itself contain ']'.
    std::size_t close = line.rfind(']');
    if (close == std::string::npos || close < at) return fail(lineNumber, "a [key] without ']'");
    if (skipBlanks(line, close + 1) != line.size()) {
      return fail(lineNumber, "text after the closing ']'");
    }
    std::string name = line.substr(at + 1, close - at - 1);
    // A leading '-' marks a key deletion, which the Tree cannot record.
    if (!name.empty() && name[0] == '-') return fail(lineNumber, "key deletions are not kept here");
    // The root is the text before the first backslash; with no backslash the section names the
    // root itself.
    std::size_t slash = name.find('\\');
    std::string rootName = name.substr(0, slash);
    int root = -1;
    for (int r = 0; r < kRootCount; ++r) {
      if (equalsNoCase(rootName, kRootNames[r]) || equalsNoCase(rootName, kRootShortNames[r])) {
        root = r;
      }
    }
    if (root < 0) return fail(lineNumber, "unknown registry root \"" + rootName + "\"");
    // An empty path stands for the root key.
    Text path = slash == std::string::npos ? Text() : textFromUtf8(name.substr(slash + 1));
    // Collapses repeated, leading and trailing separators, so "[HKCU\\A\\\\B\\]" names the key
    // A\B.
    path = normalizeKeyPath(path);
    if (!keyDepthAllowed(path)) {
      return fail(lineNumber, "the key lies more than " + std::to_string(kMaxKeyDepth) +
                                  " levels below its root");
    }
    // A section naming a key that exists already reuses it, so its values add to the earlier ones.
    current = &tree_.create(root, path);
    return true;
  }

  bool readValue(const std::string& line, std::size_t at, int lineNumber, Key& key) {
    std::string name;
    if (line[at] == '@') {
      ++at;
    } else if (!readQuoted(line, at, name)) {
      return fail(lineNumber, "a value name without its closing quote");
    }
    at = skipBlanks(line, at);
    if (at >= line.size() || line[at] != '=') return fail(lineNumber, "expected '=' after the name");
    at = skipBlanks(line, at + 1);

    Value value;
    value.name = textFromUtf8(name);
    if (at < line.size() && line[at] == '"') {
      std::string text;
      if (!readQuoted(line, at, text)) return fail(lineNumber, "a text without its closing quote");
      if (skipBlanks(line, at) != line.size()) return fail(lineNumber, "text after the value");
      value.type = kString;
      // A quoted text becomes REG_SZ data with its terminating zero unit.
      value.data = utf16Bytes(textFromUtf8(text), true);
    } else if (startsWithNoCase(line, at, "dword:")) {
      at += 6;
      // The digits run to the end of the line; any blank inside or before them fails the digit
      // check.
      std::string digits = trimRight(line.substr(at));
      // At most eight digits, so the number fits in 32 bits.
      if (digits.empty() || digits.size() > 8) {
        return fail(lineNumber, "a dword needs one to eight hex digits");
      }
      DWORD number = 0;
      for (char c : digits) {
        int d = hexDigit(c);
        if (d < 0) return fail(lineNumber, "a dword needs one to eight hex digits");
        // For example "0000001f" gives 31.
        number = (number << 4) | static_cast<DWORD>(d);
      }
      value.type = kDword;
      // Stored lowest byte first: 0x12345678 becomes 78 56 34 12.
      for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<BYTE>(number >> (8 * b)));
    } else if (startsWithNoCase(line, at, "hex")) {
      at += 3;
      value.type = kBinary;
      // The optional "(type)" gives a type other than binary; for example hex(7) stores type 7.
      if (at < line.size() && line[at] == '(') {
        std::size_t close = line.find(')', at);
        // Between one and eight hex digits must lie inside the parentheses.
        if (close == std::string::npos || close == at + 1 || close - at - 1 > 8) {
          return fail(lineNumber, "a hex(type) needs a hex type number");
        }
        DWORD type = 0;
        for (std::size_t k = at + 1; k < close; ++k) {
          int d = hexDigit(line[k]);
          if (d < 0) return fail(lineNumber, "a hex(type) needs a hex type number");
          type = (type << 4) | static_cast<DWORD>(d);
        }
        value.type = type;
        at = close + 1;
      }
      if (at >= line.size() || line[at] != ':') return fail(lineNumber, "expected ':' after hex");
      // The bytes start after the ':'; an empty list gives empty data.
      if (!readBytes(line, at + 1, lineNumber, value.data)) return false;
    } else if (at < line.size() && line[at] == '-') {
      return fail(lineNumber, "value deletions are not kept here");
    } else {
      return fail(lineNumber, "expected \"text\", dword: or hex: after '='");
    }
    // Through setValue, a later line with the same name in any letter case replaces the earlier
    // value in place.
    key.setValue(std::move(value));  // a later line for the same name wins
    return true;
  }

  bool readBytes(const std::string& line, std::size_t at, int lineNumber, std::vector<BYTE>& out) {
    at = skipBlanks(line, at);
    // Nothing after the ':' is an empty list.
    if (at == line.size()) return true;
    for (;;) {
      at = skipBlanks(line, at);
      int hi = at < line.size() ? hexDigit(line[at]) : -1;
      if (hi < 0) return fail(lineNumber, "expected a hex byte");
      ++at;
      int lo = at < line.size() ? hexDigit(line[at]) : -1;
      // A single digit followed by a separator is taken as one byte: "a" gives 0x0a.
      if (lo >= 0) {
        out.push_back(static_cast<BYTE>(hi * 16 + lo));
        ++at;
      } else {
        out.push_back(static_cast<BYTE>(hi));
      }
      at = skipBlanks(line, at);
      if (at == line.size()) return true;
      if (line[at] != ',') return fail(lineNumber, "expected ',' between hex bytes");
      ++at;
      // A comma at the end of the list is accepted.
      if (skipBlanks(line, at) == line.size()) return true;  // a trailing comma
    }
  }

  const std::string& content_;
  Tree& tree_;
  ParseError& error_;
  std::vector<std::string> lines_;
};

}  // namespace

// The same folded hash as key paths, but started from kHashStart with no root mixed in. It agrees
// with NoCaseEqual: names equal without regard to case hash alike.
std::size_t Key::NoCaseHash::operator()(const Text& name) const {
  std::uint64_t hash = kHashStart;
  for (WCHAR unit : name) hash = hashUnit(hash, unit);
  return static_cast<std::size_t>(hash);
}

bool Key::NoCaseEqual::operator()(const Text& a, const Text& b) const {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (textFoldCase(a[i]) != textFoldCase(b[i])) return false;
  }
  return true;
}

// The index holds only live names, so a position it gives never points at a gap.
Value* Key::findValue(const Text& name) {
  auto found = valueIndex_.find(name);
  return found == valueIndex_.end() ? nullptr : &*values_[found->second];
}

// findValue changes nothing, so the const overload reuses it.
const Value* Key::findValue(const Text& name) const {
  return const_cast<Key*>(this)->findValue(name);
}

// An existing name keeps its place in the order; a new name goes last.
void Key::setValue(Value value) {
  auto found = valueIndex_.find(value.name);
  if (found != valueIndex_.end()) {
    values_[found->second] = std::move(value);
    return;
  }
  valueIndex_.emplace(value.name, values_.size());
  values_.emplace_back(std::move(value));
}

// Leaves an empty slot so the positions of later values stay valid until closeValueGaps runs.
bool Key::removeValue(const Text& name) {
  auto found = valueIndex_.find(name);
  if (found == valueIndex_.end()) return false;
  values_[found->second].reset();
  valueIndex_.erase(found);
  ++removedValues_;
  return true;
}

// Moves the live values down in order and repoints their index entries. For example [A, gap, C]
// becomes [A, C], and C's position goes from 2 to 1.
void Key::closeValueGaps() const {
  if (removedValues_ == 0) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (!values_[i]) continue;
    if (kept != i) {
      values_[kept] = std::move(values_[i]);
      valueIndex_.find(values_[kept]->name)->second = kept;
    }
    ++kept;
  }
  values_.resize(kept);
  removedValues_ = 0;
}

// Gaps are closed first, so `index` counts live values only; it is not checked against valueCount.
const Value& Key::valueAt(std::size_t index) const {
  closeValueGaps();
  return *values_[index];
}

namespace {
// Stamps are never given twice in a process.
std::uint64_t newStamp() {
  // Atomic, so trees on different threads never draw the same stamp.
  static std::atomic<std::uint64_t> next{1};
  return next++;
}
}  // namespace

// Both the tree moved into and the one moved from draw fresh stamps, so anything that noted either
// old stamp sees a change.
Tree::Tree(Tree&& other) noexcept
    : order_(std::move(other.order_)),
      removedKeys_(other.removedKeys_),
      index_(std::move(other.index_)),
      stamp_(newStamp()) {
  other.stamp_ = newStamp();
}

Tree& Tree::operator=(Tree&& other) noexcept {
  order_ = std::move(other.order_);
  removedKeys_ = other.removedKeys_;
  index_ = std::move(other.index_);
  stamp_ = newStamp();
  other.stamp_ = newStamp();
  return *this;
}

// Each root goes to order slot r, which create reads as order_[root]. remove refuses roots, so
// closeKeyGaps never moves them. Each root is indexed under rootHash(r), which equals pathHash(r,
// empty).
Tree::Tree() : stamp_(newStamp()) {
  for (int r = 0; r < kRootCount; ++r) {
    auto root = std::make_unique<Key>();
    root->root = r;
    root->orderSlot_ = order_.size();
    index_.emplace(rootHash(r), root.get());
    order_.push_back(std::move(root));
  }
}

// Different paths may share a hash, so each candidate is checked by root, length and the folded
// units of the first `length` units of `path`.
Key* Tree::locate(int root, const Text& path, std::size_t length, std::uint64_t hash) const {
  auto range = index_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    Key* key = it->second;
    if (key->root != root || key->path.size() != length) continue;
    std::size_t i = 0;
    while (i < length && textFoldCase(key->path[i]) == textFoldCase(path[i])) ++i;
    if (i == length) return key;
  }
  return nullptr;
}

Key* Tree::find(int root, const Text& path) {
  return locate(root, path, path.size(), pathHash(root, path));
}

const Key* Tree::find(int root, const Text& path) const {
  return locate(root, path, path.size(), pathHash(root, path));
}

Key& Tree::create(int root, const Text& path, bool* created) {
  if (created) *created = false;
  // Each key on the way down, as the length of its path and that path's hash, the key itself
  // last; the root, which always exists, is left out.
  std::vector<std::pair<std::size_t, std::uint64_t>> levels;
  std::uint64_t hash = rootHash(root);
  // At a backslash the running hash covers exactly the prefix before it. For "A\B" this records
  // (1, hash of "A") and then (3, hash of "A\B").
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\') levels.emplace_back(i, hash);
    hash = hashUnit(hash, path[i]);
  }
  levels.emplace_back(path.size(), hash);
  // The deepest of them that exists already; those below it are new.
  Key* parent = order_[static_cast<std::size_t>(root)].get();
  std::size_t level = levels.size();
  // Searches from the deepest level upward, so an existing key ends the search after one probe.
  while (level > 0) {
    Key* found = locate(root, path, levels[level - 1].first, levels[level - 1].second);
    if (found) {
      // The requested key exists; `created` stays false. An empty path finds the root here.
      if (level == levels.size()) return *found;
      parent = found;
      break;
    }
    --level;
  }
  // Creates each missing level as the child of the one above, placing it last among its parent's
  // children and in the order.
  for (; level < levels.size(); ++level) {
    auto key = std::make_unique<Key>();
    key->root = root;
    key->path = path.substr(0, levels[level].first);
    key->parent_ = parent;
    key->childSlot_ = parent->children_.size();
    key->orderSlot_ = order_.size();
    parent->children_.push_back(key.get());
    index_.emplace(levels[level].second, key.get());
    parent = key.get();
    order_.push_back(std::move(key));
  }
  if (created) *created = true;
  // `parent` is now the deepest key made, which is the requested one.
  return *parent;
}

bool Tree::remove(int root, const Text& path) {
  // An empty path is a root, which is never removed.
  if (path.empty()) return false;
  const std::uint64_t hash = pathHash(root, path);
  Key* key = locate(root, path, path.size(), hash);
  if (!key || childCount(*key) > 0) return false;
  // Erases only the entry that points at this key, leaving any other key that shares the hash.
  auto range = index_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == key) {
      index_.erase(it);
      break;
    }
  }
  Key* parent = key->parent_;
  // The parent keeps a null gap that childAt closes later; childSlot_ says where it is.
  parent->children_[key->childSlot_] = nullptr;
  ++parent->removedChildren_;
  // The Key is destroyed here; the new stamp tells holders of found keys that one may have gone.
  order_[key->orderSlot_].reset();
  // The gaps of the whole order close once they are as many as the keys, so that each
  // removal costs a constant share of the closing.
  stamp_ = newStamp();
  // For example, with ten slots the sixth gap (6 > 5) triggers compaction.
  if (++removedKeys_ > order_.size() / 2) closeKeyGaps();
  return true;
}

void Tree::closeKeyGaps() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (!order_[i]) continue;
    if (kept != i) order_[kept] = std::move(order_[i]);
    // Every kept key gets its new slot, so remove can null the right one later.
    order_[kept]->orderSlot_ = kept;
    ++kept;
  }
  order_.resize(kept);
  removedKeys_ = 0;
}

const Key& Tree::childAt(const Key& key, std::size_t index) const {
  // Closes the gaps first, renumbering childSlot_ so later removals null the right entry; `index`
  // is not checked.
  if (key.removedChildren_ > 0) {
    std::size_t kept = 0;
    for (Key* child : key.children_) {
      if (!child) continue;
      child->childSlot_ = kept;
      key.children_[kept++] = child;
    }
    key.children_.resize(kept);
    key.removedChildren_ = 0;
  }
  return *key.children_[index];
}

// Creation order, so a key created with missing ancestors comes after them.
std::vector<const Key*> Tree::keys() const {
  std::vector<const Key*> all;
  all.reserve(order_.size() - removedKeys_);
  for (const auto& key : order_) {
    if (key) all.push_back(key.get());
  }
  return all;
}

Text normalizeKeyPath(const Text& path) {
  // Most paths hold no empty name and are already as stored.
  if (path.empty() || (path.front() != '\\' && path.back() != '\\' &&
                       path.find(WSTR("\\\\")) == Text::npos)) {
    // Paths with no leading, trailing or doubled separator come back unchanged.
    return path;
  }
  Text out;
  std::size_t start = 0;
  // Running to start == size picks up the last name; empty names are dropped. For example "\A\\B\"
  // becomes "A\B".
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == Text::npos) end = path.size();
    if (end > start) {
      if (!out.empty()) out += '\\';
      out += path.substr(start, end - start);
    }
    start = end + 1;
  }
  return out;
}

// Counts runs of non-separator units, so "A\\B" is two levels deep; it stops as soon as a run
// passes kMaxKeyDepth.
bool keyDepthAllowed(const Text& path) {
  std::size_t depth = 0;
  bool inName = false;
  for (WCHAR unit : path) {
    if (unit == '\\') {
      inName = false;
    } else if (!inName) {
      inName = true;
      if (++depth > kMaxKeyDepth) return false;
    }
  }
  return true;
}

// The whole path when it has no backslash; a trailing backslash gives an empty name.
Text lastName(const Text& path) {
  std::size_t slash = path.rfind('\\');
  return slash == Text::npos ? path : path.substr(slash + 1);
}

bool decodeText(const std::string& content, std::string& utf8, ParseError& error) {
  // Byte-order marks of the encodings this system does not read, longest first.
  struct Mark {
    const char* bytes;
    std::size_t length;
    const char* encoding;
  };
  // The UTF-32LE mark begins with the UTF-16LE mark, so these are tested before FF FE.
  static const Mark kRefused[] = {
      {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
      {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
      {"\xFE\xFF", 2, "UTF-16BE"},
  };
  for (const Mark& mark : kRefused) {
    if (startsWith(content, mark.bytes, mark.length)) {
      error.line = 1;
      error.message = std::string("the file is ") + mark.encoding +
                      "; a registry file is UTF-8, or UTF-16LE with a byte-order mark";
      return false;
    }
  }
  if (!startsWith(content, "\xFF\xFE", 2)) {
    // UTF-16 without its mark shows as a zero byte beside each character of the header.
    if (content.size() >= 2 && (content[0] == 0) != (content[1] == 0)) {
      error.line = 1;
      error.message = std::string("the file is ") + (content[1] == 0 ? "UTF-16LE" : "UTF-16BE") +
                      " without a byte-order mark; a registry file is UTF-8, or UTF-16LE with "
                      "a byte-order mark";
      return false;
    }
    // Any other bytes pass through; the Parser checks each line for UTF-8.
    utf8 = content;
    return true;
  }
  Text text;
  text.reserve((content.size() - 2) / 2);
  // Units are built from byte pairs after the two-byte mark, lowest byte first; an odd final byte
  // is left out.
  for (std::size_t at = 2; at + 1 < content.size(); at += 2) {
    text += static_cast<WCHAR>(static_cast<unsigned char>(content[at]) |
                               (static_cast<unsigned char>(content[at + 1]) << 8));
  }
  // The line named is the one containing the last full unit.
  if (content.size() % 2 != 0) {
    error.line = unitLine(text, text.size());
    error.message = "the file ends inside a UTF-16 character (it was cut off)";
    return false;
  }
  if (!textToUtf8Strict(text.c_str(), text.size(), utf8)) {
    // Finds the first surrogate without its partner, to name its line.
    std::size_t bad = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
      const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
      if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
      } else if (high || low) {
        bad = i;
        break;
      }
    }
    error.line = unitLine(text, bad);
    error.message = "the UTF-16 text holds half of a character (an unpaired surrogate)";
    return false;
  }
  return true;
}

bool parse(const std::string& content, Tree& tree, ParseError& error) {
  // The tree is reset first; on failure it keeps what was read before the failing line.
  tree = Tree();
  std::string utf8;
  if (!decodeText(content, utf8, error)) return false;
  // `utf8` lives until run returns, as the Parser's reference to it needs.
  return Parser(utf8, tree, error).run();
}

std::string serialize(const Tree& tree) {
  std::string out = std::string(kHeader) + "\n\n";
  const std::vector<const Key*> keys = tree.keys();
  // Writes all keys of one root before the next root, each in stored order.
  for (int root = 0; root < kRootCount; ++root) {
    for (const Key* stored : keys) {
      const Key& key = *stored;
      // A root key with no values is left out, but every other key is written even when empty, so
      // empty keys survive a round trip.
      if (key.root != root || (key.path.empty() && key.valueCount() == 0)) continue;
      out += '[';
      out += kRootNames[root];
      if (!key.path.empty()) out += "\\" + textToUtf8(key.path.c_str(), key.path.size());
      out += "]\n";
      for (std::size_t v = 0; v < key.valueCount(); ++v) {
        const Value& value = key.valueAt(v);
        // Marks the start of the value's line for appendHex's wrapping.
        std::size_t lineStart = out.size();
        out += value.name.empty() ? "@" : quote(textToUtf8(value.name.c_str(), value.name.size()));
        out += '=';
        std::string text;
        // A REG_SZ value that quoting cannot carry exactly falls through to "hex(1):".
        if (value.type == kString && stringAsText(value.data, text)) {
          out += quote(text);
        } else if (value.type == kDword && value.data.size() == 4) {
          // dword:%08x, the four bytes from the highest down.
          static const char digits[] = "0123456789abcdef";
          out += "dword:";
          for (int byte = 3; byte >= 0; --byte) {
            out += digits[value.data[static_cast<std::size_t>(byte)] >> 4];
            out += digits[value.data[static_cast<std::size_t>(byte)] & 15];
          }
        } else {
          if (value.type == kBinary) {
            out += "hex:";
          } else {
            char prefix[24];
            // The type in lowercase hex without leading zeros: type 7 gives "hex(7):".
            std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
            out += prefix;
          }
          appendHex(out, lineStart, value.data);
        }
        out += '\n';
      }
      // A blank line follows each key.
      out += '\n';
    }
  }
  return out;
}

}  // namespace regfile
