// The judge of a check (not a public interface): it sets what the device did with each element,
// as its observer saw it, beside what the document literally says, and writes the findings.
// The structure (the document, the component, sections, ids, frames, hotkeys) is judged in
// check_structure.cpp, the values in check_values.cpp.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/node/config_node.h"
#include "tools/qrvdevice/admin/check.h"
#include "tools/qrvdevice/admin/document_elements.h"
#include "tools/qrvdevice/admin/observed_apply.h"
#include "tools/qrvdevice/state/schema_view.h"

// Which table of the plug-in the walk reads an element against.
enum class TableKind { Root, ApplicationList, HotkeyList, ApplicationFrame, HotkeyFrame };

struct Table {
  TableKind kind = TableKind::Root;
  const SchemaView* view = nullptr;  // the root version or a frame's schema; null for a list
  int slot = -1;                     // a frame's slot
};

// The names of the sections above an element as the schema has them: a mistyped section
// counts as the one it was meant to be; below a section the schema does not know, unknown.
struct SectionPath {
  std::vector<std::string> names;
  bool known = true;
};

// A value in the state's terms: a number or a text.
struct StateValue {
  std::optional<std::int64_t> number;
  std::optional<Text> text;
  bool operator==(const StateValue& other) const {
    return number == other.number && text == other.text;
  }
};

class Judge {
 public:
  Judge(IXMLDOMDocument* document, const SourcePositions& positions, const ObservedApply& seen,
        const CheckDevice& device, CheckResult& result);

  // Every finding of the first delivery.
  void judge();
  // Findings for what the second delivery (seen again) changes.
  void judgeRedelivery(const ObservedApply& again);

  // An attribute written in another letter case than the device reads it.
  void judgeAttributeCase();

  // ---- structure (check_structure.cpp) ----
  void judgeRefusedDocument();
  void judgeComponents();
  void judgeChildren(std::size_t parent, const Table& table, const SectionPath& path);
  void judgeElement(std::size_t element, const Table& table, const SectionPath& path);
  void judgeUnknownType(std::size_t element, const ElementSeen& seen);
  SectionPath enterSection(std::size_t element, const Table& table, const SectionPath& path);
  void judgeMissingId(std::size_t element, const Table& table);
  void judgeUnknownId(std::size_t element, const Table& table, std::int32_t id);
  void judgeNotEntered(std::size_t element);
  void judgeNames(std::size_t element, const Table& table, const SchemaNode* node,
                  const ElementSeen& seen, const SectionPath& path);
  void judgeVersion(std::size_t element, const ElementSeen& seen, const std::string& what,
                    const std::vector<std::string>& labels, bool noteMissing);
  void judgeApplicationFrame(std::size_t element, const ElementSeen& seen);
  void judgeHotkeyFrames(std::size_t list);
  void judgeOverrides();

  // ---- values (check_values.cpp) ----
  void judgeValue(std::size_t element, const SchemaNode& node, const ElementSeen& seen);
  void judgeRefusal(std::size_t element, const SchemaNode& node, const ElementSeen& seen);
  void judgeType(std::size_t element, const SchemaNode& node, const ElementSeen& seen);
  void judgeSwitch(std::size_t element, const SchemaNode& node, const ElementSeen& seen);
  void judgeNumber(std::size_t element, const SchemaNode& node, const ElementSeen& seen);
  void judgeChoice(std::size_t element, const SchemaNode& node, const ElementSeen& seen);
  void judgeItems(std::size_t element, const SchemaNode& node);
  void explainMissingChoice(std::size_t element, const SchemaNode& node);
  // What the element's text means, where the tool can tell.
  std::optional<Text> judgeText(std::size_t element, const SchemaNode& node,
                                const ElementSeen& seen);
  // What the administrator means by the password, where the tool can tell.
  std::optional<Text> judgePassword(std::size_t element, const SchemaNode& node,
                                    const ElementSeen& seen);
  // What the element says it stores differs from what the device holds after the delivery: the
  // reason, when another element or a later step of the device explains it.
  bool explainLostValue(std::size_t element, const SchemaNode& node,
                        const ElementSeen::Stored& stored);
  // The literal text of a STRING element: VALUE decoded as its marks say, read without regard
  // to their letter case, with the device's own decoding. `password`: PWD2 means scrambled.
  std::optional<Text> literalText(std::size_t element, bool password);
  // Where the commit put the record of an application or hotkey slot; none when it dropped it.
  std::optional<std::size_t> positionOf(const device::StoreTarget& target) const;
  // Where a stored value went in the state after the delivery, and what it holds there.
  std::optional<std::string> targetPointer(const ElementSeen::Stored& stored) const;
  std::optional<StateValue> finalValue(const ElementSeen::Stored& stored) const;
  void addVerdict(std::size_t element, const ElementSeen& seen, const StateValue& literal,
                  bool secret);

  // ---- the document and its findings ----
  IXMLDOMElement* element(std::size_t index) const { return document_.element(index); }
  const ElementSeen* seenOf(std::size_t index) const { return seen_.find(element(index)); }
  std::optional<Text> attribute(std::size_t index, const WCHAR* name) const {
    return document_.attribute(index, name);
  }
  std::string nameOf(std::size_t element) const;
  // Elements below `element` (not itself) that carry an id.
  std::size_t idsBelow(std::size_t element) const { return document_.idsBelow(element); }
  std::size_t lineOf(std::size_t element) const { return positions_.element(element).line; }
  std::optional<std::size_t> indexOf(IXMLDOMElement* element) const {
    return document_.indexOf(element);
  }
  const std::vector<std::size_t>& childrenOf(std::size_t element) const {
    return document_.children(element);
  }
  std::size_t parentOf(std::size_t element) const { return document_.parent(element); }
  // The element that a frame of this kind and slot is, in the delivery `seen`.
  std::optional<std::size_t> frameElement(const ObservedApply& seen, device::RecordKind kind,
                                          int slot) const;
  // The element below a frame that stored this property of its record.
  std::optional<std::size_t> propertyElement(std::size_t frame, std::int32_t property) const;
  void add(std::size_t element, const char* attribute, Severity severity, const char* code,
           const std::string& message);

  IXMLDOMDocument* domDocument_;
  DocumentElements document_;
  const SourcePositions& positions_;
  const ObservedApply& seen_;
  const CheckDevice& device_;
  CheckResult& result_;
  std::vector<SchemaView> rootViews_;
  SchemaView applicationFrame_, hotkeyFrame_;
  std::vector<std::size_t> judged_;  // elements that already have a value finding
};

// Texts for messages.
std::string utf8(const Text& text);
// In single quotes, control characters as \xNN, cut with "..." past `limit` characters.
std::string quote(const Text& text, std::size_t limit = 60);
std::string quoteUtf8(const std::string& text, std::size_t limit = 60);
// "A / B / C", or `top` for no names.
std::string joinedPath(const std::vector<std::string>& names, const char* top);
// "NAME (id N)" of a schema node.
std::string parameterTitle(const SchemaNode& node);
