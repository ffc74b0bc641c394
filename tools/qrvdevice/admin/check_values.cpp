// The judge's values: what the device read from each parameter and what it holds after the
// delivery, beside what VALUE literally says (a switch word, a number, the chosen item, a text
// decoded as its marks say, read without regard to their letter case).
#include <algorithm>
#include <cctype>

#include "hzkcore/device_settings.h"
#include "hzkcore/document_ids.h"
#include "plugin/entry/cvc_exception.h"
#include "plugin/node/attribute_text.h"
#include "plugin/node/document_vocabulary.h"
#include "plugin/settings/handlers.h"
#include "plugin/settings/text_fields.h"
#include "tools/qrvdevice/admin/check_judge.h"
#include "tools/qrvdevice/state/nearest.h"

namespace {

// Matches the six ASCII blanks that std::isspace knows in the C locale, tested on wide characters
// so nothing is narrowed; writtenNumber uses it to skip blanks around a number.
bool isBlank(WCHAR c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Accepts hex digits in both letter cases; judgeRefusal uses it to find the first character of a
// binHex VALUE that is no digit.
bool isHexDigit(WCHAR c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Printable ASCII, from space (0x20) to tilde (0x7E); a PWD2 password whose unscrambled decoding
// holds only such characters is taken to be binHex that was never scrambled.
bool isPlainAscii(WCHAR c) { return c >= 0x20 && c <= 0x7E; }

// Trims only space, tab, CR and LF from both ends, then lowercases byte by byte, so " Yes\n" gives
// "yes" and a text of nothing but blanks gives the empty string.
std::string lowerTrimmed(const Text& text) {
  std::string s = utf8(text);
  std::size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  // When find_first_not_of finds nothing, b is npos too, so the empty string is returned instead
  // of taking a substring.
  s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// An absent attribute never equals anything, so callers can pass an optional straight from
// attribute() without testing it first.
bool equalsNoCase(const std::optional<Text>& value, const WCHAR* text) {
  return value && textCompareNoCase(value->c_str(), text) == 0;
}

// Letter-for-letter counterpart of equalsNoCase, used where the device itself compares marks
// exactly, so the two together tell a letter-case slip from a wrong mark.
bool equalsExactly(const std::optional<Text>& value, const WCHAR* text) {
  return value && textCompare(value->c_str(), text) == 0;
}

// Joins items as "name code" pairs with commas: items A with code 1 and B with code 2 give "A 1, B
// 2", and no items give the empty string.
std::string itemList(const std::vector<SchemaItem>& items) {
  std::string text;
  for (const SchemaItem& item : items) {
    text += (text.empty() ? "" : ", ") + item.name + " " + std::to_string(item.value);
  }
  return text;
}

// getType() is read as a 1-based index into these ten names in order, so type 1 gives HIDDEN and
// type 10 gives CONFIGURATION; callers compare the result with the schema's type strings.
std::string typeOf(ConfigNode& node) {
  static const char* const names[] = {"HIDDEN",  "NODE",  "ENUM",  "OPTION",    "STRING",
                                      "INTEGER", "CHECK", "FRAME", "COMPONENT", "CONFIGURATION"};
  return names[static_cast<int>(node.getType()) - 1];
}

// What a person means by a switch word: 0, 1, or nothing known.
std::optional<std::int64_t> switchMeaning(const Text& raw) {
  static const char* const offWords[] = {"off", "false", "no", "n", "f", "disabled", "disable",
                                         "none", "0"};
  static const char* const onWords[] = {"on", "true", "yes", "y", "t", "enabled", "enable", "1"};
  // Comparison is on the trimmed lowercase form, so " TRUE " and "true" mean the same.
  const std::string word = lowerTrimmed(raw);
  if (std::find(std::begin(offWords), std::end(offWords), word) != std::end(offWords)) return 0;
  if (std::find(std::begin(onWords), std::end(onWords), word) != std::end(onWords)) return 1;
  // A word of only digits and signs means 1 if any digit from 1 to 9 appears and 0 otherwise:
  // "+005" gives 1, "-00" gives 0, and a lone "+" also gives 0.
  if (!word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isdigit(c) || c == '+' || c == '-';
      })) {
    bool nonzero = std::any_of(word.begin(), word.end(), [](char c) { return c >= '1' && c <= '9'; });
    return nonzero ? 1 : 0;
  }
  // Anything else, the empty word included, has no switch meaning; judgeSwitch then reports what
  // the device took and adds no verdict.
  return std::nullopt;
}

// A decimal number as written: blanks, one sign, digits, blanks. `leading` is the number its
// first digits make when other characters follow them.
struct WrittenNumber {
  // True only when blanks alone follow the digits: "12 " is whole, "12px" is not.
  bool whole = false;                  // nothing but the number
  // Accumulated in long double without a limit, so it stays present for digit runs too long for
  // exact.
  std::optional<long double> value;    // the number the digits make (exact up to 2^63)
  // Left empty once the digits pass the bound checked in writtenNumber, even though value still
  // holds them.
  std::optional<std::int64_t> exact;   // the same when it fits 64 bits
};

// Scans blanks, one optional sign, then digits. Tracing "  -12abc": the sign sets negative, the
// digits give value and exact 12, both are negated to -12, and since "abc" remains, whole is
// false.
WrittenNumber writtenNumber(const Text& raw) {
  WrittenNumber out;
  std::size_t p = 0;
  while (p < raw.size() && isBlank(raw[p])) ++p;
  // Only '-' negates; '+' is skipped without effect, and a second sign stops the scan before any
  // digit.
  const bool negative = p < raw.size() && raw[p] == '-';
  if (p < raw.size() && (raw[p] == '+' || raw[p] == '-')) ++p;
  const std::size_t digits = p;
  long double value = 0;
  unsigned long long exact = 0;
  bool fits = true;
  while (p < raw.size() && raw[p] >= '0' && raw[p] <= '9') {
    value = value * 10 + (raw[p] - '0');
    // Before multiplying, exact is compared with (2^63 - 1 - 9) / 10; past that bound fits stays
    // false for good, later digits go only into value, and exact never wraps.
    if (exact > (0x7FFFFFFFFFFFFFFFull - 9) / 10) fits = false;
    if (fits) exact = exact * 10 + static_cast<unsigned>(raw[p] - '0');
    ++p;
  }
  // No digit after the blanks and sign: all three fields keep their empty defaults, which
  // judgeNumber reports as no number.
  if (p == digits) return out;
  out.value = negative ? -value : value;
  // The unsigned total stays within the bound above times ten plus nine, so it converts to int64
  // before being negated.
  if (fits) out.exact = negative ? -static_cast<std::int64_t>(exact) : static_cast<std::int64_t>(exact);
  while (p < raw.size() && isBlank(raw[p])) ++p;
  // Trailing blanks are allowed; any other character left over makes the number partial.
  out.whole = p == raw.size();
  return out;
}

// Marks written that are none the device knows, in any letter case; empty when there are none.
std::string unknownMarks(const std::optional<Text>& mimeType, const std::optional<Text>& stringType) {
  std::string text;
  if (mimeType && !equalsNoCase(mimeType, WSTR("binHex"))) {
    text += "MIMETYPE " + quote(*mimeType) + " is no encoding the device knows (it knows binHex)";
  }
  if (stringType && !equalsNoCase(stringType, WSTR("PWD1")) &&
      !equalsNoCase(stringType, WSTR("PWD2"))) {
    text += std::string(text.empty() ? "" : "; ") + "STRINGTYPE " + quote(*stringType) +
            " is neither of the marks PWD1 and PWD2";
  }
  return text;
}

// A number wins over text; for a secret the text is replaced by its length, as in "a password of 8
// character(s)".
std::string describe(const StateValue& value, bool secret) {
  if (value.number) return std::to_string(*value.number);
  if (value.text) {
    if (secret) return "a password of " + std::to_string(value.text->size()) + " character(s)";
    return quote(*value.text);
  }
  return "nothing";
}

// The first position where two texts differ, for messages that may not show them.
std::size_t firstDifference(const Text& a, const Text& b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  return k;
}

}  // namespace

// The placed maps key records by their number in the document; a missing key or a negative
// position means the record has no place in the final state, and callers treat that as a dropped
// record.
std::optional<std::size_t> Judge::positionOf(const device::StoreTarget& target) const {
  const std::map<int, int>& placed = target.kind == device::StoreKind::Application
                                         ? seen_.applicationsPlaced
                                         : seen_.hotkeysPlaced;
  auto position = placed.find(target.number);
  if (position == placed.end() || position->second < 0) return std::nullopt;
  return static_cast<std::size_t>(position->second);
}

// Builds a path into the after-delivery state for one stored target; Setting and SelectorSwitch
// both live in the settings map, so they share a path.
std::optional<std::string> Judge::targetPointer(const ElementSeen::Stored& stored) const {
  const device::StoreTarget& target = stored.target;
  switch (target.kind) {
    case device::StoreKind::Setting:
    case device::StoreKind::SelectorSwitch:
      return "/settings/" + std::to_string(target.number);
    case device::StoreKind::ViewSetting:
      return "/viewSettings/" + std::to_string(target.number);
    case device::StoreKind::Password:
      return std::string("/password");
    case device::StoreKind::ErrorPage:
      return "/errorPages/" + std::to_string(target.number);
    case device::StoreKind::Application:
    case device::StoreKind::Hotkey: {
      const bool application = target.kind == device::StoreKind::Application;
      std::optional<std::size_t> position = positionOf(target);
      if (!position) return std::nullopt;
      std::string field;
// The field lists are expanded with these macros so that whichever field's document id equals
// target.property writes its member name, for text and number fields alike.
#define QRV_FIELD_NAME(member, documentId, ...) \
  if (target.property == documentId) field = #member;
#define QRV_NUMBER_NAME(member, type, initial, documentId, ...) \
  if (target.property == documentId) field = #member;
      if (application) {
        QRV_APPLICATION_FIELDS(QRV_FIELD_NAME, QRV_NUMBER_NAME)
      } else {
        QRV_HOTKEY_FIELDS(QRV_FIELD_NAME, QRV_NUMBER_NAME)
      }
#undef QRV_FIELD_NAME
#undef QRV_NUMBER_NAME
      // A property that no field in the list carries gives no path, and addVerdict then skips the
      // target.
      if (field.empty()) return std::nullopt;
      // An application at place 2 gives "/applications/2/" followed by the matched member name.
      return std::string(application ? "/applications/" : "/hotkeys/") +
             std::to_string(*position) + "/" + field;
    }
  }
  return std::nullopt;
}

// Mirrors targetPointer: the same target kinds and the same macro lookup, but reading the value
// held in result_.after instead of building a path.
std::optional<StateValue> Judge::finalValue(const ElementSeen::Stored& stored) const {
  const device::StoreTarget& target = stored.target;
  const DeviceSettings& after = result_.after.settings;
  // Absent keys give no value rather than zero, so a setting the device never wrote is told apart
  // from one written as 0.
  auto number = [](const std::map<std::int32_t, std::int32_t>& values,
                   std::int32_t key) -> std::optional<StateValue> {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return StateValue{found->second, std::nullopt};
  };
  switch (target.kind) {
    case device::StoreKind::Setting:
    case device::StoreKind::SelectorSwitch:
      return number(after.settings, target.number);
    case device::StoreKind::ViewSetting:
      return number(after.viewSettings, target.number);
    case device::StoreKind::Password:
      // The password kind always yields a value, carrying whatever after.password holds as its
      // text.
      return StateValue{std::nullopt, after.password};
    case device::StoreKind::ErrorPage:
      // The error-page number indexes the list directly, so a negative number or one past its end
      // gives no value.
      if (!after.errorPages || target.number < 0 ||
          static_cast<std::size_t>(target.number) >= after.errorPages->size()) {
        return std::nullopt;
      }
      return StateValue{std::nullopt, (*after.errorPages)[static_cast<std::size_t>(target.number)]};
    case device::StoreKind::Application:
    case device::StoreKind::Hotkey: {
      const bool application = target.kind == device::StoreKind::Application;
      std::optional<std::size_t> position = positionOf(target);
      if (!position) return std::nullopt;
      const std::size_t at = *position;
      std::optional<StateValue> value;
#define QRV_TEXT_VALUE(member, documentId, ...) \
  if (target.property == documentId) value = StateValue{std::nullopt, record.member};
// Number fields are widened to int64 so they compare with the int64 numbers the judges compute.
#define QRV_NUMBER_VALUE(member, type, initial, documentId, ...) \
  if (target.property == documentId) value = StateValue{static_cast<std::int64_t>(record.member), std::nullopt};
      if (application) {
        // The position from positionOf is checked against the stored list, since the placed maps
        // and the after state are kept separately.
        if (at >= after.applications.size()) return std::nullopt;
        const StoredAppEntry& record = after.applications[at];
        QRV_APPLICATION_FIELDS(QRV_TEXT_VALUE, QRV_NUMBER_VALUE)
      } else {
        if (at >= after.hotkeys.size()) return std::nullopt;
        const StoredHotkeyEntry& record = after.hotkeys[at];
        QRV_HOTKEY_FIELDS(QRV_TEXT_VALUE, QRV_NUMBER_VALUE)
      }
#undef QRV_TEXT_VALUE
#undef QRV_NUMBER_VALUE
      // Stays empty when no field in the list has the target's property.
      return value;
    }
  }
  return std::nullopt;
}

// Adds one verdict per stored target that has a path, each carrying what the document literally
// means rather than what the device took; a literal with neither number nor text leaves the
// verdict's value unset.
void Judge::addVerdict(std::size_t index, const ElementSeen& seen, const StateValue& literal,
                       bool secret) {
  for (const ElementSeen::Stored& stored : seen.stored) {
    // A value whose record the device dropped has no place; the frame's finding tells.
    std::optional<std::string> target = targetPointer(stored);
    if (!target) continue;
    ElementVerdict verdict;
    verdict.element = index;
    verdict.at = positions_.element(index);
    // -1 marks an element that matched no schema entry.
    verdict.id = seen.matched ? seen.matched->id : -1;
    verdict.target = *target;
    verdict.secret = secret;
    if (literal.number) {
      verdict.value = *literal.number;
    } else if (literal.text) {
      verdict.value = utf8(*literal.text);
    }
    result_.elements.push_back(std::move(verdict));
  }
}

// Reports a value the device read but no longer holds as it took it, and always returns true.
// Elements already judged, and dropped application or hotkey records, are passed over because
// their findings come from elsewhere.
bool Judge::explainLostValue(std::size_t index, const SchemaNode& node,
                             const ElementSeen::Stored& stored) {
  if (std::find(judged_.begin(), judged_.end(), index) != judged_.end()) return true;
  if ((stored.target.kind == device::StoreKind::Application ||
       stored.target.kind == device::StoreKind::Hotkey) &&
      !positionOf(stored.target)) {
    return true;  // a record the device dropped: judged with its frame
  }
  // The held value is described as a password when the target is the password, so its characters
  // never reach the message.
  add(index, "VALUE", Severity::Error, "value-lost",
      "the device took " + node.name + " from this element, but holds " +
          (finalValue(stored) ? describe(*finalValue(stored), stored.target.kind ==
                                                                 device::StoreKind::Password)
                              : std::string("nothing")) +
          " after the delivery");
  return true;
}

// Dispatch order matters: refusals first, then nothing when the device read no value, then the
// type check for every read value, and last one judge chosen by the password entry, by text versus
// number, and by the element's own TYPE.
void Judge::judgeValue(std::size_t index, const SchemaNode& node, const ElementSeen& seen) {
  // An element that the device's later steps explain (overridden, a move taken back) has its
  // finding already.
  if (std::find(judged_.begin(), judged_.end(), index) != judged_.end()) return;
  if (!seen.refused.empty()) {
    judgeRefusal(index, node, seen);
    return;
  }
  if (!seen.read) return;
  judgeType(index, node, seen);
  // The password is recognised by handler and id before the type decides, so it is always judged
  // by judgePassword whatever its TYPE says.
  if (node.entry->handler == GeneralParamHandler && node.entry->id == kPasswordId) {
    if (std::optional<Text> meant = judgePassword(index, node, seen)) {
      addVerdict(index, seen, StateValue{std::nullopt, *meant}, true);
    }
    return;
  }
  ConfigNode element;
  element.assign(this->element(index));
  const std::string type = typeOf(element);
  // A read with no number is text whatever TYPE says; numbers go by the element's TYPE: CHECK as a
  // switch, ENUM or OPTION as a choice, anything else as an integer.
  if (!seen.read->number) {
    if (std::optional<Text> meant = judgeText(index, node, seen)) {
      addVerdict(index, seen, StateValue{std::nullopt, *meant}, false);
    }
  } else if (type == "CHECK") {
    judgeSwitch(index, node, seen);
  } else if (type == "ENUM" || type == "OPTION") {
    judgeChoice(index, node, seen);
  } else {
    judgeNumber(index, node, seen);
  }
}

// Only a warning, since the device read a value anyway; the element's TYPE is compared with the
// schema node's type string, and the message names what was taken.
void Judge::judgeType(std::size_t index, const SchemaNode& node, const ElementSeen& seen) {
  ConfigNode element;
  element.assign(this->element(index));
  const std::string actual = typeOf(element);
  if (actual == node.type) return;
  // For the password entry the taken text is never shown, only the words "a password".
  const std::string taken = seen.read->number ? std::to_string(*seen.read->number)
                                              : (node.entry->id == kPasswordId
                                                     ? std::string("a password")
                                                     : quote(seen.read->text));
  add(index, "TYPE", Severity::Warning, "type-mismatch",
      "TYPE " + actual + " is not the schema's " + node.type + " for " + parameterTitle(node) +
          ": the device read its VALUE as a " + actual + " element's, and took " + taken);
}

// Only the first refusal is reported; each reason the device gives has its own message, and the
// default covers reasons not singled out.
void Judge::judgeRefusal(std::size_t index, const SchemaNode& node, const ElementSeen& seen) {
  const ElementSeen::Refused& refused = seen.refused.front();
  const std::string message = utf8(refused.message);
  const bool password = node.entry->handler == GeneralParamHandler && node.entry->id == kPasswordId;
  switch (refused.why) {
    case device::Refusal::NoValue:
      add(index, nullptr, Severity::Warning, "value-missing",
          "no VALUE: the device leaves " + node.name + " as it is (it warns \"" + message + "\")");
      return;
    case device::Refusal::WrongType: {
      ConfigNode element;
      element.assign(this->element(index));
      add(index, "TYPE", Severity::Error, "type-mismatch",
          "TYPE " + typeOf(element) + " is not the schema's " + node.type + " for " +
              parameterTitle(node) + ": the device cannot read its value from a " +
              typeOf(element) + " element, so it is not applied (it warns \"" + message + "\")");
      return;
    }
    case device::Refusal::NotFound:
      explainMissingChoice(index, node);
      return;
    case device::Refusal::NoItemValue: {
      // The chosen item's name is read back from VALUE itself, shown empty when VALUE is absent.
      std::optional<Text> chosen = attribute(index, vocabulary::kValue);
      add(index, "VALUE", Severity::Error, "enum-item",
          "the chosen item " + quote(chosen.value_or(Text())) + " has no VALUE: the device "
          "leaves " + node.name + " as it was");
      return;
    }
    case device::Refusal::BinHex: {
      std::optional<Text> value = attribute(index, vocabulary::kValue);
      std::size_t position = 0;
      // Only the even-length prefix is scanned, as the device reads digits in pairs: "4G41" scans
      // four characters and stops at 'G', position 1. If every scanned character is a hex digit,
      // position stays 0 and the character there is reported.
      const std::size_t examined = value ? value->size() / 2 * 2 : 0;
      for (std::size_t i = 0; i < examined; ++i) {
        if (!isHexDigit((*value)[i])) {
          position = i;
          break;
        }
      }
      // With no VALUE at all the message names '?', code 63, at position 0.
      const WCHAR bad = value && position < value->size() ? (*value)[position] : WCHAR('?');
      add(index, "VALUE", Severity::Error, "binhex-digit",
          "VALUE is not binHex: " + (password ? std::string("the character") : quote(Text(1, bad))) +
              " (code " + std::to_string(bad) + ") at position " + std::to_string(position) +
              " is no hex digit" +
              (bad > 0xFF ? " (binHex holds only characters up to 255, two hex digits each)" : "") +
              ": the device does not apply " + node.name);
      return;
    }
    case device::Refusal::NotStored: {
      if (password) {
        std::optional<Text> literal = literalText(index, true);
        // The literal is the decoded password, so its length is compared after binHex and
        // scrambling; anything longer than kPasswordCapacity - 1 is reported by its count alone.
        if (literal && literal->size() > kPasswordCapacity - 1) {
          add(index, "VALUE", Severity::Error, "password-length",
              "the password has " + std::to_string(literal->size()) +
                  " characters: the device keeps at most " +
                  std::to_string(kPasswordCapacity - 1) + ", and does not store this one");
          return;
        }
        if (literal) {
          // Only when the length fits is each character checked for a code above 0xFF, and the
          // first such position is reported.
          for (std::size_t k = 0; k < literal->size(); ++k) {
            if ((*literal)[k] > 0xFF) {
              add(index, "VALUE", Severity::Error, "password-wide",
                  "the password holds a character above U+00FF (at position " +
                      std::to_string(k) + "): the device does not store such a password");
              return;
            }
          }
        }
      }
      // Any other unstored password, and every non-password value, is reported with the device's
      // own warning text.
      add(index, "VALUE", Severity::Error, "not-stored",
          "the device does not store this value of " + node.name + " (it warns \"" + message +
              "\")");
      return;
    }
    default:
      add(index, "VALUE", Severity::Error, "value-unreadable",
          "the device cannot read " + node.name + " (\"" + message + "\"): it is not applied");
      return;
  }
}

// Runs when the device found no item for the chosen name. Cases are tried in order: no named item
// children, a VALUE that looks like a code, a name that differs only in letter case, and last a
// nearest-name hint.
void Judge::explainMissingChoice(std::size_t index, const SchemaNode& node) {
  std::optional<Text> chosen = attribute(index, vocabulary::kValue);
  const std::string name = chosen ? utf8(*chosen) : std::string();
  const std::string leaves = "the device leaves " + node.name + " as it was";
  // A name made only of digits and '-' counts as a code, so "3" and "-1" do, while "3a" does not.
  const bool isCode = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isdigit(c) || c == '-';
  });
  std::vector<std::string> names;
  for (std::size_t child : childrenOf(index)) {
    std::optional<Text> itemName = attribute(child, vocabulary::kName);
    if (itemName) names.push_back(utf8(*itemName));
  }
  // Items are read from the element's own children; with none named, the device had nothing to
  // look the choice up in.
  if (names.empty()) {
    add(index, "VALUE", Severity::Error, "enum-items",
        node.name + " " + quoteUtf8(name) +
            " is written without its list of items: the choice is looked up among the "
            "element's own items, so " +
            leaves + "; write the items as an export does (qrvdevice schema lists them)" +
            (isCode ? ", and name the chosen item in VALUE, not its code" : ""));
    return;
  }
  if (isCode) {
    std::string example;
    // Each schema item whose code, written out, equals VALUE overwrites the example, so the last
    // match is shown: VALUE "2" with an item Low of code 2 gives " ('Low' for code 2)".
    for (const SchemaItem& item : node.items) {
      if (std::to_string(item.value) == name) example = " ('" + item.name + "' for code " + name + ")";
    }
    add(index, "VALUE", Severity::Error, "enum-item",
        "VALUE " + quoteUtf8(name) + " is a code, but the VALUE of " + node.name +
            " names the chosen item by its NAME" + example +
            ": the device finds no item of that name, so " + leaves);
    return;
  }
  for (const std::string& item : names) {
    // A name that matches only when letter case is ignored can be named outright, since the device
    // compares item names exactly.
    if (textCompareNoCase(textFromUtf8(item).c_str(), textFromUtf8(name).c_str()) == 0) {
      add(index, "VALUE", Severity::Error, "enum-item",
          quoteUtf8(name) + " names none of the items of " + node.name + " (did you mean '" +
              item + "'? item names are compared letter for letter): " + leaves);
      return;
    }
  }
  // The items the element lists, and the schema's, as hints: the nearest name wins.
  std::vector<std::string> hints = names;
  // The element's own names come first among the hints, then the schema's.
  for (const SchemaItem& item : node.items) hints.push_back(item.name);
  // A negative result means no hint, and the message is then given without one.
  int closest = nearestOf(name, hints, 4, true);
  add(index, "VALUE", Severity::Error, "enum-item",
      quoteUtf8(name) + " names none of the items of " + node.name +
          (closest >= 0 ? " (did you mean '" + hints[static_cast<std::size_t>(closest)] + "'?)"
                        : std::string()) +
          ": " + leaves);
}

// The verdict uses the meaning of the word, not the number the device took, so a document saying
// "yes" is judged as meaning 1.
void Judge::judgeSwitch(std::size_t index, const SchemaNode& node, const ElementSeen& seen) {
  const Text& raw = seen.read->written;
  const std::int32_t taken = *seen.read->number;
  const std::optional<std::int64_t> meant = switchMeaning(raw);
  if (meant) addVerdict(index, seen, StateValue{*meant, std::nullopt}, false);
  // Only the bare digits 0 and 1, with no blanks, pass silently; " 1" still gets a warning asking
  // for 1.
  if (raw == WSTR("0") || raw == WSTR("1")) return;
  const std::string shown = raw.empty() ? "an empty VALUE" : quote(raw);
  // Tracing "yes" taken as 0: meant is 1, which differs, so an error says it switches OFF and asks
  // for 1. "on" taken as 1 falls to the warning below, and "maybe" has no meaning and falls to the
  // last warning.
  if (meant && *meant != taken) {
    add(index, "VALUE", Severity::Error, "check-value",
        shown + " switches " + node.name + (taken ? " ON" : " OFF") + ": the device took it as " +
            std::to_string(taken) + "; write " + std::to_string(*meant));
  } else if (meant) {
    add(index, "VALUE", Severity::Warning, "check-value",
        shown + " reads as " + std::to_string(taken) + (taken ? " (on)" : " (off)") + " for " +
            node.name + "; write " + std::to_string(taken));
  } else {
    add(index, "VALUE", Severity::Warning, "check-value",
        shown + " is no switch word: the device took it as " + std::to_string(taken) +
            (taken ? " (on)" : " (off)") + " for " + node.name + "; write 0 or 1");
  }
}

// held is what the last stored target holds after the delivery, or the number the device took when
// nothing holds a number; the checks then run from unreadable, to partial, lost, oversized and out
// of range.
void Judge::judgeNumber(std::size_t index, const SchemaNode& node, const ElementSeen& seen) {
  const Text& raw = seen.read->written;
  const std::int32_t taken = *seen.read->number;
  const WrittenNumber written = writtenNumber(raw);
  std::optional<StateValue> final;
  if (!seen.stored.empty()) final = finalValue(seen.stored.back());
  const std::int64_t held = final && final->number ? *final->number : taken;
  // The verdict is added whenever the digits fit 64 bits, before any finding, so even a number
  // reported below keeps its verdict.
  if (written.exact) addVerdict(index, seen, StateValue{*written.exact, std::nullopt}, false);
  if (!written.value) {
    add(index, "VALUE", Severity::Error, "integer-value",
        quote(raw) + " is no number: the device stores " + std::to_string(held) + " for " +
            node.name);
    return;
  }
  // Trailing text is only a warning and the range checks still follow; for a whole number the
  // device's take is compared next.
  if (!written.whole) {
    add(index, "VALUE", Severity::Warning, "integer-value",
        quote(raw) + " is read as " + std::to_string(taken) +
            ": the device ignores what follows the number's digits");
  } else if (static_cast<std::int32_t>(held) != taken) {
    for (const ElementSeen::Stored& stored : seen.stored) explainLostValue(index, node, stored);
    return;
  } else if (!written.exact || *written.exact != held) {
    add(index, "VALUE", Severity::Error, "integer-value",
        quote(raw) + " does not fit the field of " + node.name + ": the device stores " +
            std::to_string(held));
    return;
  }
  const SchemaRange& range = node.range;
  // An absent bound is open and is written as "..." in the message.
  if ((range.min && held < *range.min) || (range.max && held > *range.max)) {
    add(index, "VALUE", Severity::Warning, "integer-range",
        std::to_string(held) + " is outside the range " +
            (range.min ? std::to_string(*range.min) : std::string("...")) + " to " +
            (range.max ? std::to_string(*range.max) : std::string("...")) +
            " that the schema gives " + node.name + ": the device stores it as it stands");
  } else if (range.step && *range.step > 1 && (held - range.min.value_or(0)) % *range.step != 0) {
    add(index, "VALUE", Severity::Warning, "integer-range",
        std::to_string(held) + " is not a step of " + std::to_string(*range.step) +
            " that the schema gives " + node.name + ": the device stores it as it stands");
  }
  // Each stored target is compared on its own, so a value kept in one place and lost in another is
  // reported for that place only.
  for (const ElementSeen::Stored& stored : seen.stored) {
    std::optional<StateValue> value = finalValue(stored);
    if (!value || value->number != held) explainLostValue(index, node, stored);
  }
}

// A choice's verdict is the code the device took from the chosen item, since the element names
// items rather than codes; the element's other items are checked by judgeItems first.
void Judge::judgeChoice(std::size_t index, const SchemaNode& node, const ElementSeen& seen) {
  const std::int32_t taken = *seen.read->number;
  addVerdict(index, seen, StateValue{taken, std::nullopt}, false);
  judgeItems(index, node);
  if (node.items.empty()) return;
  const std::string chosen = utf8(seen.read->written);
  // Both pointers end on the last schema item that matches, by code and by exact name.
  const SchemaItem* known = nullptr;
  const SchemaItem* sameName = nullptr;
  for (const SchemaItem& item : node.items) {
    if (item.value == taken) known = &item;
    if (item.name == chosen) sameName = &item;
  }
  // Three findings in order: a code the schema does not know, a name the schema gives another
  // code, and a name the schema lacks, which gets only a note and only when a near name exists.
  if (known == nullptr) {
    add(index, "VALUE", Severity::Warning, "enum-code",
        "the chosen item " + quoteUtf8(chosen) + " carries VALUE " + std::to_string(taken) +
            ", which is no code of " + node.name + " the schema knows (" + itemList(node.items) +
            "): the device stores " + std::to_string(taken));
  } else if (sameName != nullptr && sameName->value != taken) {
    add(index, "VALUE", Severity::Warning, "enum-code",
        "the chosen item " + quoteUtf8(chosen) + " carries VALUE " + std::to_string(taken) +
            ", but the schema gives it " + std::to_string(sameName->value) +
            ": the device stores " + std::to_string(taken) + ", which is " + known->name);
  } else if (sameName == nullptr) {
    std::vector<std::string> names;
    for (const SchemaItem& item : node.items) names.push_back(item.name);
    int closest = nearestOf(chosen, names, 4, true);
    if (closest >= 0) {
      add(index, "VALUE", Severity::Note, "enum-name",
          "the chosen item " + quoteUtf8(chosen) + " is not named as the schema names it (did "
          "you mean '" + names[static_cast<std::size_t>(closest)] + "'?); the device goes by its "
          "VALUE, " + std::to_string(taken));
    }
  }
  // Each stored target must still hold the taken code; any that does not is explained as lost.
  for (const ElementSeen::Stored& stored : seen.stored) {
    std::optional<StateValue> value = finalValue(stored);
    if (!value || value->number != taken) explainLostValue(index, node, stored);
  }
}

// Checks the element's other items against the schema's codes; items without NAME or VALUE are
// passed over, and each unknown code is reported on the item's own element, not on the choice.
void Judge::judgeItems(std::size_t index, const SchemaNode& node) {
  if (node.items.empty()) return;
  std::optional<Text> chosen = attribute(index, vocabulary::kValue);
  for (std::size_t item : childrenOf(index)) {
    std::optional<Text> itemName = attribute(item, vocabulary::kName);
    std::optional<Text> itemValue = attribute(item, vocabulary::kValue);
    // The chosen item is judged with the choice.
    if (!itemName || !itemValue || itemName == chosen) continue;
    // The parsed code is what is compared, so an item VALUE that parses to a known code is
    // accepted however it is written.
    const std::int32_t code = parseDecimal(itemValue->c_str());
    bool known = false;
    for (const SchemaItem& schemaItem : node.items) known = known || schemaItem.value == code;
    if (known) continue;
    add(item, "VALUE", Severity::Warning, "enum-code",
        "item " + quote(*itemName) + " carries VALUE " + quote(*itemValue) +
            ", which is no code of " + node.name + " the schema knows (" + itemList(node.items) +
            ")");
  }
}

// Gives the text the document means: VALUE as written, or the device's own decoding when marks ask
// for binHex. Marks are compared without regard to letter case here, so a literal that differs
// from what the device took shows the device reading the marks otherwise.
std::optional<Text> Judge::literalText(std::size_t index, bool password) {
  std::optional<Text> raw = attribute(index, vocabulary::kValue);
  if (!raw) return std::nullopt;
  std::optional<Text> mimeType = attribute(index, vocabulary::kMimeType);
  std::optional<Text> stringType = attribute(index, vocabulary::kStringType);
  // Scrambling applies only to the password and only with STRINGTYPE PWD2, which implies binHex
  // even without MIMETYPE.
  const bool scrambled = password && equalsNoCase(stringType, WSTR("PWD2"));
  const bool binHex = scrambled || equalsNoCase(mimeType, WSTR("binHex"));
  if (!binHex) return raw;
  // The device's own decoding, on an element of our own with the marks written as it reads them.
  BString tag(WSTR("PARAM"));
  // createElement makes an element that is not placed in the tree, so the device's decoding runs
  // without changing the document.
  ComRef<IXMLDOMElement> scratch;
  // Without a document, or when the tag or element cannot be made, the literal is VALUE as
  // written.
  if (domDocument_ == nullptr || tag.failed() ||
      FAILED(domDocument_->createElement(tag.get(), scratch.out())) || !scratch) {
    return raw;
  }
  ConfigNode node;
  node.assign(scratch.get());
  try {
    // The marks are set in the exact spelling the device expects, so getString decodes whatever
    // letter case the document used.
    node.setAttrib_(vocabulary::kType, WSTR("STRING"));
    node.setAttrib_(vocabulary::kMimeType, WSTR("binHex"));
    if (scrambled) node.setAttrib_(vocabulary::kStringType, WSTR("PWD2"));
    node.setAttrib_(vocabulary::kValue, raw->c_str());
    return Text(node.getString());
  } catch (const CVCException&) {
    return raw;  // no binHex: taken as it is written
  }
}

// Returns the text for the verdict, or nothing when a finding leaves the meaning unclear; the
// checks run in a fixed order and most findings end the judging of the element.
std::optional<Text> Judge::judgeText(std::size_t index, const SchemaNode& node,
                                     const ElementSeen& seen) {
  std::optional<Text> literal = literalText(index, false);
  if (!literal) return std::nullopt;
  const Text& taken = seen.read->text;
  std::optional<Text> mimeType = attribute(index, vocabulary::kMimeType);
  std::optional<Text> stringType = attribute(index, vocabulary::kStringType);
  std::optional<Text> raw = attribute(index, vocabulary::kValue);

  // Unknown marks come first, since the device then read VALUE as written; the location is
  // MIMETYPE when that mark is the unknown one, else STRINGTYPE.
  if (std::string marks = unknownMarks(mimeType, stringType); !marks.empty()) {
    add(index, mimeType && !equalsNoCase(mimeType, WSTR("binHex")) ? "MIMETYPE" : "STRINGTYPE",
        Severity::Error, "string-marks",
        marks + ": the device reads VALUE as it stands and stores " + quote(taken));
    return std::nullopt;
  }
  // literalText reads marks in any letter case, so a difference here means the device read them
  // another way; the reasons are tried from PWD2, to a MIMETYPE not spelled exactly binHex, to
  // another STRINGTYPE.
  if (taken != *literal) {
    std::string why;
    if (equalsExactly(stringType, WSTR("PWD2"))) {
      why = "STRINGTYPE PWD2 makes the device descramble it like a password";
    } else if (mimeType && !equalsExactly(mimeType, WSTR("binHex"))) {
      why = "the device reads MIMETYPE " + quote(*mimeType) +
            " only when it is written 'binHex', letter for letter, and took the digits as text";
    } else if (stringType) {
      why = "STRINGTYPE " + quote(*stringType) + " changes how the device reads it";
    } else {
      why = "the device reads VALUE otherwise";
    }
    add(index, mimeType ? "MIMETYPE" : "VALUE", Severity::Error, "string-marks",
        why + ": it took " + quote(taken) + " where the document says " + quote(*literal));
    return literal;
  }
  // These checks need a MIMETYPE, and after the checks above it is binHex, read the same way by
  // the device.
  if (raw && mimeType && raw->size() % 2 != 0) {
    add(index, "VALUE", Severity::Error, "binhex-odd",
        "VALUE has an odd number of hex digits (" + std::to_string(raw->size()) +
            "): the device ignores the last one");
    return std::nullopt;
  }
  // Each pair of digits gives one character, so a decoding shorter than half the digits stopped at
  // a NUL: "41004142" has four pairs but decodes to "A", and the NUL sits at position 1.
  if (raw && mimeType && taken.size() < raw->size() / 2) {
    add(index, "VALUE", Severity::Error, "binhex-nul",
        "VALUE decodes to a NUL character at position " + std::to_string(taken.size()) +
            ": the device keeps only the text before it, " + quote(taken));
    return std::nullopt;
  }
  // A cut shows as a stored text that begins the taken text but is shorter; the message quotes at
  // most its last 12 characters.
  for (const ElementSeen::Stored& stored : seen.stored) {
    std::optional<StateValue> value = finalValue(stored);
    const Text kept = stored.text.value_or(Text());
    if (kept != taken && taken.compare(0, kept.size(), kept) == 0) {
      const Text end = Text(kept.end() - std::min<std::size_t>(kept.size(), 12), kept.end());
      add(index, "VALUE", Severity::Error, "string-length",
          std::to_string(taken.size()) + " characters are more than " + node.name +
              " keeps: the device cuts it to " + std::to_string(kept.size()) +
              " characters, ending in " + quote(end));
      return literal;
    }
    // Otherwise each target must still hold what it stored, an absent stored text counting as
    // empty.
    if (!value || value->text != kept) explainLostValue(index, node, stored);
  }
  return literal;
}

// Judges the password without putting its characters in any message: lengths and positions are
// given instead. The result is what the document means, reset to nothing when the decoded digits
// cannot be taken as that.
std::optional<Text> Judge::judgePassword(std::size_t index, const SchemaNode& node,
                                         const ElementSeen& seen) {
  std::optional<Text> mimeType = attribute(index, vocabulary::kMimeType);
  std::optional<Text> stringType = attribute(index, vocabulary::kStringType);
  std::optional<Text> raw = attribute(index, vocabulary::kValue);
  std::optional<Text> literal = literalText(index, true);
  if (!literal || !raw) return std::nullopt;
  // What the administrator means, where the tool can tell.
  std::optional<Text> meant = literal;
  const Text& taken = seen.read->text;
  const std::string stores = "the device stores a password of " + std::to_string(taken.size()) +
                             " character(s)";

  if (std::string marks = unknownMarks(mimeType, stringType); !marks.empty()) {
    add(index, mimeType && !equalsNoCase(mimeType, WSTR("binHex")) ? "MIMETYPE" : "STRINGTYPE",
        Severity::Error, "password-marks",
        marks + ": the device reads VALUE as it stands: " + stores +
            ", the digits or letters as written");
    return std::nullopt;
  }
  // The literal reads marks in any letter case while the device compares them exactly, so a
  // difference points at the marks' spelling; firstDifference says where the two passwords part
  // without showing either.
  if (taken != *literal) {
    add(index, mimeType ? "MIMETYPE" : "STRINGTYPE", Severity::Error, "password-marks",
        "the device compares the marks letter for letter and reads VALUE otherwise than they "
        "say: " + stores + ", not the " + std::to_string(literal->size()) +
            " the marks mean (they differ from position " +
            std::to_string(firstDifference(taken, *literal)) + ")");
    return meant;
  }
  // Plain text gets a note; written marks that differ letter for letter from the schema's
  // attributes get a warning, although the device reads them as meant.
  const std::string* schemaMime = SchemaView::attribute(node, "MIMETYPE");
  const std::string* schemaString = SchemaView::attribute(node, "STRINGTYPE");
  const bool written = mimeType || stringType;
  if (!written) {
    add(index, "VALUE", Severity::Note, "password-plain",
        "the password is written as plain text: anyone who reads this file reads it too "
        "(qrvdevice encode-password gives the scrambled form)");
  } else if (!equalsExactly(mimeType, schemaMime ? textFromUtf8(*schemaMime).c_str() : WSTR("")) ||
             !equalsExactly(stringType,
                            schemaString ? textFromUtf8(*schemaString).c_str() : WSTR(""))) {
    add(index, stringType ? "STRINGTYPE" : "MIMETYPE", Severity::Warning, "password-marks",
        "the marks are not those of this schema version (" +
            (schemaMime ? "MIMETYPE=" + *schemaMime : std::string()) +
            (schemaString ? " STRINGTYPE=" + *schemaString : std::string()) +
            "), though the device reads them as meant: " + stores);
  }
  // PWD2 alone makes the digits binHex, as in literalText.
  const bool binHex = equalsNoCase(mimeType, WSTR("binHex")) || equalsNoCase(stringType, WSTR("PWD2"));
  // An odd count drops the last digit and a short decoding marks a NUL; either way the stored
  // password is not the one written, so no verdict is given.
  if (binHex && raw->size() % 2 != 0) {
    meant.reset();
    add(index, "VALUE", Severity::Error, "binhex-odd",
        "VALUE has an odd number of hex digits (" + std::to_string(raw->size()) +
            "): the device ignores the last one, so the password it stores is one character "
            "short");
  }
  if (binHex && taken.size() < raw->size() / 2) {
    meant.reset();
    add(index, "VALUE", Severity::Error, "binhex-nul",
        "VALUE decodes to a NUL character at position " + std::to_string(taken.size()) +
            ": " + stores + ", only the text before it");
  }
  // Digits that were never scrambled read, descrambled, as characters nobody types.
  const bool unlikely = std::any_of(taken.begin(), taken.end(),
                                    [](WCHAR c) { return c < 0x20 || (c >= 0x7F && c <= 0xA0); });
  // For a PWD2 password holding such characters, VALUE is decoded again as plain binHex without
  // scrambling; if that gives printable ASCII, the digits are judged never scrambled and that
  // plain reading becomes the verdict.
  if (equalsNoCase(stringType, WSTR("PWD2")) && unlikely) {
    BString tag(WSTR("PARAM"));
    ComRef<IXMLDOMElement> scratch;
    std::optional<Text> plain;
    if (domDocument_ != nullptr && !tag.failed() &&
        SUCCEEDED(domDocument_->createElement(tag.get(), scratch.out())) && scratch) {
      ConfigNode probe;
      probe.assign(scratch.get());
      try {
        probe.setAttrib_(vocabulary::kType, WSTR("STRING"));
        probe.setAttrib_(vocabulary::kMimeType, WSTR("binHex"));
        probe.setAttrib_(vocabulary::kValue, raw->c_str());
        plain = Text(probe.getString());
      } catch (const CVCException&) {
      }
    }
    // The meaning is reset first, so a failed probe or an unprintable plain reading leaves no
    // verdict.
    meant.reset();
    if (plain && !plain->empty() && std::all_of(plain->begin(), plain->end(), isPlainAscii)) {
      meant = plain;
      add(index, "VALUE", Severity::Error, "password-scramble",
          "VALUE decodes with the scrambling of STRINGTYPE PWD2 to characters nobody types, but "
          "without it the digits read as a plain password of " + std::to_string(plain->size()) +
              " character(s): they look like binHex that was not scrambled; qrvdevice "
              "encode-password writes the element for a password");
    } else {
      // The device stores what the document says; but nobody types such a password.
      add(index, "VALUE", Severity::Warning, "password-decode",
          "VALUE decodes to characters nobody types into a password: " + stores +
              "; if the digits are the password itself, write it without MIMETYPE and "
              "STRINGTYPE, or take the element from qrvdevice encode-password");
    }
  }
  // The stored-value check runs whatever the findings above, comparing each target's final text
  // with what the device took.
  for (const ElementSeen::Stored& stored : seen.stored) {
    std::optional<StateValue> value = finalValue(stored);
    if (!value || value->text != taken) explainLostValue(index, node, stored);
  }
  return meant;
}
