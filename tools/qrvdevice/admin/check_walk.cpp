// The checker's walk: the document's structure read as the manager and the plug-in's Apply
// read it (the CONFIGURATION element, the component, versions, sections, ids, types, the
// application and hotkey frames), with a finding wherever the device would not do what the
// document seems to say.
#include "tools/qrvdevice/admin/check_walk.h"

#include <cstring>

#include "plugin/entry/component.h"
#include "plugin/entry/cvc_exception.h"
#include "plugin/node/attribute_text.h"
#include "plugin/schema/builtin_schema.h"
#include "plugin/settings/frame_tables.h"
#include "plugin/settings/handlers.h"
#include "plugin/settings/hotkey_names.h"
#include "tools/qrvdevice/state/loaded_hotkeys.h"
#include "tools/qrvdevice/state/nearest.h"

namespace {

// Signed copy of the component id, passed to getChildByIndex and printed in findings.
constexpr std::int32_t kComponentId = static_cast<std::int32_t>(qrvconfig::kComponentId);
// Used in findings and, when no element has the component's id, to look for an element whose NAME
// matches so the finding can report that element's line and id.
const char kComponentName[] = "Corvane Desktop Utility";

// typeName reads this table with the NodeType value minus one, so the order must follow NodeType
// starting at HIDDEN as 1; checkChild also offers these names as spelling suggestions for an
// unknown TYPE.
const char* const kTypeNames[] = {"HIDDEN",  "NODE",  "ENUM",  "OPTION",    "STRING",
                                  "INTEGER", "CHECK", "FRAME", "COMPONENT", "CONFIGURATION"};

// Precondition: type is one of the ten listed values; for example NODE, the second entry, has
// value 2 and reads index 1.
const char* typeName(NodeType type) { return kTypeNames[static_cast<int>(type) - 1]; }

// The element children of a node, in document order.
std::vector<ComRef<IXMLDOMElement>> elementChildren(IXMLDOMNode* parent) {
  std::vector<ComRef<IXMLDOMElement>> children;
  ComRef<IXMLDOMNode> child;
  // A null parent, or get_firstChild returning anything but S_OK (as it does for a node with no
  // children), gives an empty list.
  if (parent == nullptr || parent->get_firstChild(child.out()) != S_OK) return children;
  while (child) {
    ComRef<IXMLDOMElement> element;
    // Text, comment and other non-element nodes fail the query and are skipped, so only element
    // children are returned.
    if (SUCCEEDED(child->QueryInterface(IID_IXMLDOMElement, element.outVoid())) && element) {
      children.push_back(std::move(element));
    }
    ComRef<IXMLDOMNode> next;
    // Any result other than S_OK from get_nextSibling, which includes reaching the last sibling,
    // ends the loop.
    if (child->get_nextSibling(next.out()) != S_OK) break;
    child = std::move(next);
  }
  return children;
}

// An id attribute that is present but empty counts as no id.
bool hasId(IXMLDOMElement* element) {
  AttributeText id(element, WSTR("id"));
  return id.present() && id.length() > 0;
}

// Elements with an id below `element` (itself not counted).
std::size_t idsBelow(IXMLDOMElement* element) {
  // Counts the whole subtree, not just direct children: for A holding B (with id), which holds C
  // (with id), idsBelow(A) is 2.
  std::size_t count = 0;
  for (const ComRef<IXMLDOMElement>& child : elementChildren(element)) {
    count += (hasId(child.get()) ? 1 : 0) + idsBelow(child.get());
  }
  return count;
}

// The manager's search: the first element, depth first, whose id is the component's; it does
// not look inside an element that is the component.
IXMLDOMElement* managersComponent(IXMLDOMElement* parent) {
  // Pre-order search: a child's own id is tested before its subtree, and the first match returns
  // at once, so nothing below a matching element is searched.
  for (const ComRef<IXMLDOMElement>& child : elementChildren(parent)) {
    // Built once on first use and shared by all recursive calls.
    static const Text componentId = qrvconfig::componentIdText();
    AttributeText id(child.get(), WSTR("id"));
    if (id.equals(componentId.c_str())) return child.get();
    if (IXMLDOMElement* found = managersComponent(child.get())) return found;
  }
  return nullptr;
}

// Elements owned by these four handlers are walked by walkApplicationList, walkHotkeyList or
// walkFrame, so checkChild must not also open them with the generic descent.
bool isListOrFrame(const SchemaNode& node) {
  ParamHandler h = node.entry->handler;
  return h == ApplicationListHandler || h == HotkeyListHandler || h == ApplicationFrameHandler ||
         h == HotkeyFrameHandler;
}

// The types that carry a VALUE; checkChild uses this to decide when an element without an id earns
// an id-missing finding.
bool isValueType(NodeType type) {
  return type == NodeType::HIDDEN || type == NodeType::ENUM || type == NodeType::OPTION ||
         type == NodeType::STRING || type == NodeType::INTEGER || type == NodeType::CHECK;
}

std::string hotkeyName(const HotkeyEntry& hotkey) {
  return utf8Of(HotkeyKeyName(hotkey.keyCode, hotkey.modifiers));
}

// "F1, F10, F2, ..." for the occupied slots.
std::string keyList(const HotkeyEntry* hotkeys, std::size_t limit) {
  std::string text;
  std::size_t shown = 0, occupied = 0;
  for (int slot = 0; slot < kHotkeyCapacity; ++slot) {
    if (hotkeys[slot].keyCode == 0) continue;
    ++occupied;
    if (shown < limit) {
      text += (shown++ ? ", " : "") + hotkeyName(hotkeys[slot]);
    }
  }
  if (occupied > shown) text += ", ...";
  return text;
}

// Returns -1 when every slot is empty; checkUnknownId adds the result to kFirstHotkeyFrameId to
// print the last frame id the device has.
int lastOccupiedSlot(const HotkeyEntry* hotkeys) {
  int last = -1;
  for (int slot = 0; slot < kHotkeyCapacity; ++slot) {
    if (hotkeys[slot].keyCode != 0) last = slot;
  }
  return last;
}

// A key counts as built-in only when it carries no modifiers and its code appears in
// DefaultHotkeys.
bool isBuiltInKey(std::uint32_t keyCode, std::uint32_t modifiers) {
  for (const KeyTableRow& row : DefaultHotkeys) {
    if (row.code == keyCode && modifiers == 0) return true;
  }
  return false;
}

}  // namespace

// ---- text helpers ----

std::string utf8(const Text& text) { return textToUtf8(text.c_str(), text.size()); }

// limit counts shown characters, not UTF-16 units: a surrogate pair counts once, and "abcdef" with
// limit 3 gives 'abc...'.
std::string quoted(const Text& text, std::size_t limit) {
  std::string out = "'";
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The check comes before a character is written, so exactly limit characters appear before the
    // "..." and nothing is added when the text fits.
    if (shown++ == limit) {
      out += "...";
      break;
    }
    WCHAR c = text[i];
    // C0 controls and the range 0x7F to 0x9F are written as two hex digits, so a tab (0x09) shows
    // as \x09.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      static const char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[(c >> 4) & 0xF];
      out += digits[c & 0xF];
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      out += textToUtf8(text.c_str() + i, 2);
      ++i;
    } else {
      out += textToUtf8(&c, 1);
    }
  }
  return out + "'";
}

// The UTF-8 text is widened first, so limit counts wide characters here as well.
std::string quotedUtf8(const std::string& text, std::size_t limit) {
  return quoted(textFromUtf8(text), limit);
}

// nullopt marks an absent attribute, so callers can tell it from one that is present but empty.
std::optional<Text> attributeOf(ConfigNode& element, const WCHAR* name) {
  AttributeText value(element.element(), name);
  if (!value.present()) return std::nullopt;
  return Text(value.data(), value.length());
}

// A missing NAME and an empty NAME both come back as the empty string.
std::string nameOf(ConfigNode& element) {
  std::optional<Text> name = attributeOf(element, WSTR("NAME"));
  return name ? utf8(*name) : std::string();
}

// top is returned only for an empty list; {"A", "B"} gives "A / B" whatever top is.
std::string joinedPath(const std::vector<std::string>& names, const char* top) {
  if (names.empty()) return top;
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " / ") + name;
  return text;
}

// Gives the schema name followed by its id, for example "Name (id 5)".
std::string parameterTitle(const SchemaNode& node) {
  return node.name + " (id " + std::to_string(node.entry->id) + ")";
}

// ---- the checker ----

Checker::Checker(const CheckDevice& device, const SourcePositions& positions,
                 std::vector<Finding>& out)
    : device_(device), positions_(positions), out_(out), enableQrv_(device.enableQrv) {
  // Working copy of the loaded hotkeys: hotkey frames change it as they are walked, while
  // device_.hotkeys keeps the loaded state that judgeHotkeyMoves compares against.
  std::memcpy(hotkeys_, device.hotkeys, sizeof hotkeys_);
}

// An element missing from the index maps to 0, the position of the first indexed element.
std::size_t Checker::indexOf(ConfigNode& element) const {
  auto found = index_.find(element.element());
  return found == index_.end() ? 0 : found->second;
}

// element is an index from indexElements; with an attribute name the finding points at that
// attribute, otherwise at the start of the element.
void Checker::add(std::size_t element, const char* attribute, Severity severity, const char* code,
                  const std::string& message) {
  SourcePosition at =
      attribute ? positions_.attribute(element, attribute) : positions_.element(element);
  out_.push_back({at.line, at.column, severity, code, message});
}

// Numbers elements in document pre-order from 0 upward; index_.size() is taken before emplace, so
// the document element gets 0 and its first child 1.
void Checker::indexElements(IXMLDOMNode* node) {
  for (const ComRef<IXMLDOMElement>& child : elementChildren(node)) {
    std::size_t next = index_.size();
    index_.emplace(child.get(), next);
    indexElements(child.get());
  }
}

// The index has to be complete before any finding is added, because add and indexOf look up source
// positions by element index.
void Checker::checkDocument(IXMLDOMDocument* document) {
  document_ = document;
  indexElements(document);
  std::vector<ComRef<IXMLDOMElement>> top = elementChildren(document);
  // An empty document yields no findings at all.
  if (top.empty()) return;
  ConfigNode root;
  // Only the first top-level element is examined.
  root.assign(top.front().get());
  std::optional<Text> type = attributeOf(root, WSTR("TYPE"));
  // TYPE is compared without regard to case, so "configuration" is accepted too.
  if (!type || textCompareNoCase(type->c_str(), WSTR("CONFIGURATION")) != 0) {
    add(root, type ? "TYPE" : nullptr, Severity::Error, "no-configuration",
        "the document element is not TYPE=\"CONFIGURATION\"" +
            (type ? " (its TYPE is " + quoted(*type) + ")" : std::string(" (it has no TYPE)")) +
            ": the device finds no configuration in the document and applies nothing");
    return;
  }
  checkComponent(root);
}

// Runs two lookups side by side: managersComponent searches at any depth, and getChildByIndex,
// which throws CVCException when nothing matches, stands for the plug-in's lookup. Where the two
// disagree, a finding is raised.
void Checker::checkComponent(ConfigNode& configuration) {
  IXMLDOMElement* managers = managersComponent(configuration.element());
  ConfigNode component;
  bool pluginFound = true;
  try {
    configuration.getChildByIndex(kComponentId, &component);
  } catch (const CVCException&) {
    pluginFound = false;
  }

  // Neither lookup found the component. The hint names the first element met in index_'s iteration
  // order whose NAME is the component's name.
  if (managers == nullptr) {
    std::string hint;
    for (const auto& [element, index] : index_) {
      ConfigNode candidate;
      candidate.assign(element);
      if (nameOf(candidate) == kComponentName) {
        std::optional<Text> id = attributeOf(candidate, WSTR("id"));
        hint = "; the element named '" + std::string(kComponentName) + "' at line " +
               std::to_string(lineOf(index)) + " has " +
               (id ? "id " + quoted(*id) : std::string("no id"));
        break;
      }
    }
    add(configuration, nullptr, Severity::Error, "no-component",
        "no element with id " + std::to_string(kComponentId) + ", the " +
            std::string(kComponentName) +
            " component, below the CONFIGURATION element: the device applies nothing" + hint);
    return;
  }
  // The depth-first search found the component but getChildByIndex did not, so it only exists
  // nested inside another element.
  if (!pluginFound) {
    add(index_[managers], nullptr, Severity::Error, "component-nested",
        "the " + std::string(kComponentName) +
            " component lies inside another component: the manager hands the document over, "
            "but the plug-in does not look inside other components, so nothing is applied");
    return;
  }
  // Both lookups succeeded on different elements; the walk carries on with the plug-in's choice.
  if (managers != component.element()) {
    add(index_[managers], nullptr, Severity::Warning, "component-nested",
        "this element with id " + std::to_string(kComponentId) +
            " lies inside another component, where the plug-in does "
            "not look; the device applies the component at line " +
            std::to_string(lineOf(indexOf(component))) + " instead");
  }

  // RootVersions holds two versions; root_ keeps the schema view for the whole walk, which starts
  // on the root table with no slot (-1) and an empty section path.
  const SchemaVersion* version = chooseVersion(component, RootVersions, 2, "the component", true);
  root_.emplace(*version);
  walk(component, {&*root_, TableKind::Root, -1}, SectionPath());
}

// versions[0] is treated as the newest and is the fallback. A missing or empty VERSION falls back
// to it, with a note only when noteMissing is set. Otherwise the label must equal a version label
// exactly in UTF-8, so case matters.
const SchemaVersion* Checker::chooseVersion(ConfigNode& node, const SchemaVersion* versions,
                                            std::uint32_t count, const std::string& what,
                                            bool noteMissing) {
  std::optional<Text> label = attributeOf(node, WSTR("VERSION"));
  const std::string newest = SchemaView(versions[0]).label();
  if (!label || label->empty()) {
    if (noteMissing) {
      add(node, nullptr, Severity::Note, "version-missing",
          what + " has no VERSION: the device reads it with the newest version, " + newest);
    }
    return &versions[0];
  }
  std::string known;
  for (std::uint32_t k = 0; k < count; ++k) {
    SchemaView view(versions[k]);
    if (view.label() == utf8(*label)) return &versions[k];
    known += (k ? ", " : "") + view.label();
  }
  // Reached only when no label matched; known lists every label that was tried.
  add(node, "VERSION", Severity::Warning, "version-unknown",
      "VERSION " + quoted(*label) + " names no version of " + what + " (it has " + known +
          "): the device reads it with the newest, " + newest);
  return &versions[0];
}

// Children are checked in document order, and that order matters: each hotkey frame changes
// hotkeys_ before the next frame is read.
void Checker::walk(ConfigNode& parent, const WalkTable& table, const SectionPath& path) {
  for (const ComRef<IXMLDOMElement>& child : elementChildren(parent.element())) {
    ConfigNode element;
    element.assign(child.get());
    checkChild(element, table, path);
  }
}

void Checker::checkChild(ConfigNode& element, const WalkTable& table, const SectionPath& path) {
  NodeType type;
  // getType throws when TYPE is missing or is none of the known types; such an element is reported
  // and its subtree is not walked.
  try {
    type = element.getType();
  } catch (const CVCException&) {
    std::optional<Text> typeText = attributeOf(element, WSTR("TYPE"));
    const bool ownId = hasId(element.element());
    const std::size_t inside = idsBelow(element.element());
    std::string message =
        typeText ? "TYPE " + quoted(*typeText) + " is none of the types the device knows"
                 : std::string("this element has no TYPE");
    if (typeText) {
      std::vector<std::string> names(std::begin(kTypeNames), std::end(kTypeNames));
      // Offers the closest known type name when nearestOf finds one within its limit of 2.
      int closest = nearestOf(utf8(*typeText), names, 2, true);
      if (closest >= 0) message += " (did you mean " + names[static_cast<std::size_t>(closest)] + "?)";
    }
    message += ": the device passes over it";
    if (inside > 0)
      message += " and the " + std::to_string(inside) + " element(s) with ids inside it";
    if (ownId) {
      // The element's own id is looked up in the current table; a stub node is not named, and in
      // that case the message ends with ", id and all".
      const SchemaNode* own = table.view->byId(element.getId());
      message += own != nullptr && !own->stub ? ", so " + parameterTitle(*own) + " is not applied"
                                              : std::string(", id and all");
    }
    // Error when any id is lost, either the element's own or one below it; otherwise only a
    // Warning.
    add(element, typeText ? "TYPE" : nullptr, ownId || inside ? Severity::Error : Severity::Warning,
        typeText ? "type-unknown" : "type-missing", message);
    return;
  }

  // getId gives -1 for an element without an id, and that case skips the schema lookup.
  const std::int32_t id = element.getId();
  const SchemaNode* node = id == -1 ? nullptr : table.view->byId(id);
  const bool handled = node != nullptr && node->entry->handler != nullptr;
  std::optional<Text> version = attributeOf(element, WSTR("VERSION"));
  // Only NODE and FRAME elements with no VERSION, or an empty one, are opened by the generic
  // descent.
  const bool descends =
      (type == NodeType::NODE || type == NodeType::FRAME) && (!version || version->empty());

  if (descends && !(handled && isListOrFrame(*node))) {
    // A list or frame element is walked by its handler; the generic descent finds nothing there.
    SectionPath inner = id == -1 ? enterSection(element, table, path) : path;
    walk(element, table, inner);
  } else if (!descends && !(handled && isListOrFrame(*node)) && (id == -1 || node != nullptr)) {
    const std::size_t inside = idsBelow(element.element());
    if (inside > 0) {
      // The finding points at VERSION when one is present, and at TYPE otherwise.
      add(element, version ? "VERSION" : "TYPE", Severity::Error, "section-skipped",
          std::string(version && !version->empty() &&
                              (type == NodeType::NODE || type == NodeType::FRAME)
                          ? "this element carries a VERSION"
                          : "this element is TYPE " + std::string(typeName(type))) +
              ", so the device does not look inside it: the " + std::to_string(inside) +
              " element(s) with ids inside it are not applied (only NODE and FRAME elements "
              "without VERSION are opened, and lists and frames by their own ids)");
    }
  }

  // An element without an id is reported only when it is a value type that is not opened; sections
  // that are opened need no id.
  if (id == -1) {
    if (!descends && isValueType(type)) checkMissingId(element, table);
    return;
  }
  if (node == nullptr) {
    checkUnknownId(element, table, id);
    return;
  }
  // A node without a handler, such as a section, needs no parameter checks.
  if (!handled) return;
  checkParameter(element, table, *node, path);
}

SectionPath Checker::enterSection(ConfigNode& element, const WalkTable& table,
                                  const SectionPath& path) {
  const std::string name = nameOf(element);
  // inner starts with the same known flag as path, plus the new name appended.
  SectionPath inner{path.names, path.known};
  inner.names.push_back(name);
  // Once the path has stopped matching the schema, later sections are not checked and raise no
  // findings.
  if (!path.known) return inner;

  // The schema's node for the path so far.
  const SchemaView& view = *table.view;
  // Starts at -1, the schema's top, and follows the path names. If several children share a name
  // the last one wins, and -2 means a segment was not found.
  int at = -1;
  for (const std::string& segment : path.names) {
    int next = -2;
    for (int child : view.childrenOf(at)) {
      if (view.node(child).name == segment) next = child;
    }
    if (next == -2) return {inner.names, false};
    at = next;
  }
  std::vector<std::string> sections;
  for (int child : view.childrenOf(at)) {
    const SchemaNode& node = view.node(child);
    if (node.name == name) {
      // A schema node with this name has an id, but the element lacks one, so the device cannot
      // address it and its contents are lost.
      if (node.entry->id != -1) {
        add(element, nullptr, Severity::Error, "id-missing",
            "'" + name + "' has no id: the device knows it only by its id " +
                std::to_string(node.entry->id) + ", so what is inside it is not applied");
        return {inner.names, false};
      }
      return inner;
    }
    // Candidate sections for a suggestion are the children without an id that have children of
    // their own.
    if (node.entry->id == -1 && !view.childrenOf(child).empty()) sections.push_back(node.name);
  }

  const std::string where =
      path.names.empty() ? "at the top of the component" : "in " + joinedPath(path.names, "");
  // On a near miss within distance 3, the suggested name replaces the typed one, so the section is
  // walked as if it were the suggestion.
  int closest = nearestOf(name, sections, 3, false);
  if (closest >= 0) {
    inner.names.back() = sections[static_cast<std::size_t>(closest)];
    add(element, "NAME", Severity::Warning, "section-name",
        "section " + quotedUtf8(name) + " is no section " + where + "; did you mean '" +
            inner.names.back() + "'? (the device goes by ids, so what is inside still applies)");
    return inner;
  }
  // Otherwise the whole schema is searched for a section with this name elsewhere. Its real path
  // is returned, so placement checks further down compare against where the schema keeps it.
  for (const SchemaNode& node : view.nodes()) {
    if (!node.stub && node.name == name && node.entry->id == -1 &&
        !view.childrenOf(node.index).empty()) {
      std::vector<std::string> real = view.pathOf(node.index);
      real.push_back(name);
      add(element, "NAME", Severity::Warning, "section-misplaced",
          "section '" + name + "' stands " + where + "; the schema has it " +
              (view.pathOf(node.index).empty() ? std::string("at the top of the component")
                                               : "in " + joinedPath(view.pathOf(node.index), "")) +
              " (the device goes by ids, so what is inside still applies)");
      return {real, true};
    }
  }
  std::string list;
  for (const std::string& section : sections) list += (list.empty() ? "" : ", ") + section;
  // No match at all: the path becomes unknown, and placement is not checked below this point.
  add(element, "NAME", Severity::Warning, "section-name",
      "section " + quotedUtf8(name) + " is no section of the schema " + where +
          (list.empty() ? std::string() : " (there: " + list + ")") +
          "; the device goes by ids, so what is inside still applies");
  return {inner.names, false};
}

// The first non-stub schema node with this NAME and an id supplies the id the element should
// carry.
void Checker::checkMissingId(ConfigNode& element, const WalkTable& table) {
  const std::string name = nameOf(element);
  for (const SchemaNode& node : table.view->nodes()) {
    if (!node.stub && node.name == name && node.entry->id != -1) {
      add(element, nullptr, Severity::Error, "id-missing",
          "'" + name + "' has no id: the device passes over it (the schema's " + name + " is id " +
              std::to_string(node.entry->id) + ")");
      return;
    }
  }
  // With no such node, the finding is an Error when the element carries a VALUE and only a Warning
  // when it does not.
  add(element, nullptr, attributeOf(element, WSTR("VALUE")) ? Severity::Error : Severity::Warning,
      "id-missing", "this element has no id: the device passes over it");
}

void Checker::checkUnknownId(ConfigNode& element, const WalkTable& table, std::int32_t id) {
  const std::size_t inside = idsBelow(element.element());
  const std::string lost =
      inside > 0 ? " and the " + std::to_string(inside) + " element(s) with ids inside it" : "";
  // Inside the application list, an id from just past capacity up to the first id plus 99 is read
  // as a slot beyond capacity; the application number is id minus the first id plus 1, so the
  // first frame is application 1.
  if (table.kind == TableKind::ApplicationList &&
      id >= kFirstApplicationFrameId + kApplicationCapacity &&
      id < kFirstApplicationFrameId + 100) {
    add(element, "id", Severity::Error, "application-slot",
        "application frame " + std::to_string(id) + " would be application " +
            std::to_string(id - kFirstApplicationFrameId + 1) + ", but the device keeps " +
            std::to_string(kApplicationCapacity) + " (frames " +
            std::to_string(kFirstApplicationFrameId) + " to " +
            std::to_string(kFirstApplicationFrameId + kApplicationCapacity - 1) +
            "): it ignores this frame");
    return;
  }
  // The hotkey list's schema holds frames only for occupied slots, so an id within full capacity
  // that matched nothing addresses a slot this device leaves empty.
  if (table.kind == TableKind::HotkeyList && id >= kFirstHotkeyFrameId &&
      id < kFirstHotkeyFrameId + kHotkeyCapacity) {
    // listedHotkeys_ is the snapshot the list's schema was built from, so the range and key list
    // shown match the frames that exist.
    const int last = lastOccupiedSlot(listedHotkeys_);
    add(element, "id", Severity::Error, "hotkey-slot",
        "hotkey frame " + std::to_string(id) + " addresses slot " +
            std::to_string(id - kFirstHotkeyFrameId) + ", which " + device_.description +
            " does not have (its hotkeys are frames " + std::to_string(kFirstHotkeyFrameId) +
            " to " + std::to_string(kFirstHotkeyFrameId + last) + ": " +
            keyList(listedHotkeys_, 12) +
            "); a document changes the hotkeys a device has and cannot add one, so the device "
            "ignores this frame");
    return;
  }

  std::string where = table.kind == TableKind::Root               ? "of the component"
                      : table.kind == TableKind::ApplicationFrame ? "of an application frame"
                      : table.kind == TableKind::HotkeyFrame      ? "of a hotkey frame"
                      : table.kind == TableKind::ApplicationList  ? "of Authorized Applications"
                                                                  : "of Hotkeys";
  std::string message = "id " + std::to_string(id) + " matches no parameter " + where +
                        ": the device ignores this element" + lost;
  // At the component's top, ids in the frame ranges get a hint that frames belong inside their
  // lists.
  if (table.kind == TableKind::Root && id >= kFirstHotkeyFrameId &&
      id < kFirstHotkeyFrameId + kHotkeyCapacity) {
    message += " (hotkey frames are read only inside Hotkeys, id 61007)";
  } else if (table.kind == TableKind::Root && id >= kFirstApplicationFrameId &&
             id < kFirstApplicationFrameId + kApplicationCapacity) {
    message += " (application frames are read only inside Authorized Applications, id 61006)";
  } else {
    const std::string name = nameOf(element);
    const SchemaNode* byName = nullptr;
    std::vector<std::string> ids;
    std::vector<const SchemaNode*> nodes;
    // Suggestions are drawn only from non-stub nodes with a handler; ids and nodes stay
    // index-aligned so the nearest id can be named.
    for (const SchemaNode& node : table.view->nodes()) {
      if (node.stub || node.entry->handler == nullptr) continue;
      if (node.name == name && byName == nullptr) byName = &node;
      ids.push_back(std::to_string(node.entry->id));
      nodes.push_back(&node);
    }
    int closest = nearestOf(std::to_string(id), ids, 2, false);
    // A schema node with the same NAME takes precedence over a numerically close id.
    if (byName != nullptr) {
      message += " (did you mean " + std::to_string(byName->entry->id) + " " + name + "?)";
    } else if (closest >= 0) {
      message += " (did you mean " + ids[static_cast<std::size_t>(closest)] + " " +
                 nodes[static_cast<std::size_t>(closest)]->name + "?)";
    }
  }
  add(element, "id", Severity::Error, "id-unknown", message);
}

void Checker::checkParameter(ConfigNode& element, const WalkTable& table, const SchemaNode& node,
                             const SectionPath& path) {
  const ParamHandler handler = node.entry->handler;
  const std::string name = nameOf(element);
  const std::int32_t id = node.entry->id;

  // For hotkey frames a wrong name is an Error, because slot names follow the keys. Slots are
  // searched for a key with the given name, and the last match is reported.
  if (handler == HotkeyFrameHandler) {
    const int slot = id - kFirstHotkeyFrameId;
    if (name != node.name) {
      std::string message = "frame " + std::to_string(id) + " is named " + quotedUtf8(name) +
                            ", but slot " + std::to_string(slot) + " holds " + node.name + " on " +
                            device_.description + ": the id decides, so this frame changes " +
                            node.name;
      int other = -1;
      for (int k = 0; k < kHotkeyCapacity; ++k) {
        if (hotkeys_[k].keyCode != 0 && hotkeyName(hotkeys_[k]) == name) other = k;
      }
      if (other >= 0) {
        message +=
            " (" + name + " is frame " + std::to_string(kFirstHotkeyFrameId + other) + " there)";
      } else {
        message += " (a document cannot add a hotkey " + quotedUtf8(name) + ")";
      }
      add(element, "id", Severity::Error, "frame-name", message);
    }
  } else if (handler == ApplicationFrameHandler) {
    if (name != node.name) {
      add(element, "NAME", Severity::Warning, "frame-name",
          "frame " + std::to_string(id) + " is named " + quotedUtf8(name) + ", but it is " +
              node.name + " (the id decides)");
    }
  } else if (name != node.name) {
    add(element, "NAME", Severity::Warning, "name-mismatch",
        "NAME " + quotedUtf8(name) + " is not the name of id " + std::to_string(id) + " ('" +
            node.name + "'): the device goes by the id and applies it as " + node.name);
  }

  // Placement is compared only while the section path is still known, and never directly inside
  // the list elements.
  if (path.known && table.kind != TableKind::ApplicationList &&
      table.kind != TableKind::HotkeyList) {
    std::vector<std::string> schemaPath = table.view->pathOf(node.index);
    if (schemaPath != path.names) {
      add(element, nullptr, Severity::Warning, "misplaced",
          node.name + " stands in " + joinedPath(path.names, "the top") +
              "; the schema has it in " + joinedPath(schemaPath, "the top") +
              " (the device applies it by its id wherever it stands)");
    }
  }

  if (handler == ApplicationListHandler) {
    walkApplicationList(element);
  } else if (handler == HotkeyListHandler) {
    walkHotkeyList(element);
  } else if (handler == ApplicationFrameHandler || handler == HotkeyFrameHandler) {
    walkFrame(element, node);
  } else if (checkType(element, node, element.getType())) {
    checkValue(element, node);
  }
}

// An exact type match passes silently. A readable mismatch passes with a Warning that says how
// VALUE is read; an unreadable one is an Error and returns false.
bool Checker::checkType(ConfigNode& element, const SchemaNode& node, NodeType type) {
  const std::string actual = typeName(type);
  if (actual == node.type) return true;
  // Every schema type other than STRING is treated as numeric.
  const bool wantsNumber = node.type != "STRING";
  const bool readable =
      wantsNumber ? (type == NodeType::HIDDEN || type == NodeType::INTEGER ||
                     type == NodeType::CHECK || type == NodeType::ENUM || type == NodeType::OPTION)
                  : (type == NodeType::HIDDEN || type == NodeType::ENUM ||
                     type == NodeType::OPTION || type == NodeType::STRING);
  std::string message =
      "TYPE " + actual + " is not the schema's " + node.type + " for " + parameterTitle(node);
  if (!readable) {
    add(element, "TYPE", Severity::Error, "type-mismatch",
        message + ": the device cannot read " + (wantsNumber ? "a number" : "a text") + " from a " +
            actual + " element, so it is not applied");
    return false;
  }
  const char* reading =
      type == NodeType::CHECK ? "as a switch (0 when it begins with 0, else 1)"
      : type == NodeType::ENUM || type == NodeType::OPTION
          ? (wantsNumber ? "as the code of the item it names" : "as the name of an item")
      : wantsNumber ? "as a decimal number"
                    : "as plain text";
  add(element, "TYPE", Severity::Warning, "type-mismatch",
      message + ": the device reads its VALUE " + reading);
  return true;
}

// The list's schema is built for the full application capacity. chooseVersion is given a single
// version, so it always returns it, and is called only for its VERSION findings.
void Checker::walkApplicationList(ConfigNode& element) {
  FrameList<kApplicationCapacity> frames;
  BuildApplicationFrames(frames);
  SchemaVersion version = frames.version();
  chooseVersion(element, &version, 1, "Authorized Applications", false);
  SchemaView view(version);
  walk(element, {&view, TableKind::ApplicationList, -1}, SectionPath());
}

void Checker::walkHotkeyList(ConfigNode& element) {
  FrameList<kHotkeyCapacity> frames;
  // The schema is built from the current working hotkeys, so frames whose moves were applied by an
  // earlier list are read by their new names.
  BuildHotkeyFrames(hotkeys_, frames);
  std::memcpy(listedHotkeys_, hotkeys_, sizeof listedHotkeys_);
  SchemaVersion version = frames.version();
  chooseVersion(element, &version, 1, "Hotkeys", false);
  SchemaView view(version);
  // The frames are judged together at the end: whether a move collides depends on what the
  // other frames leave.
  std::vector<HotkeyFrameSeen> outer = std::move(hotkeyFrames_);
  hotkeyFrames_.clear();
  walk(element, {&view, TableKind::HotkeyList, -1}, SectionPath());
  judgeHotkeyMoves(hotkeyFrames_);
  hotkeyFrames_ = std::move(outer);
}

void Checker::walkFrame(ConfigNode& element, const SchemaNode& frame) {
  if (frame.entry->handler == ApplicationFrameHandler) {
    // Each frame schema view is built once, on first use, and then reused for every frame.
    if (!applicationFrame_) applicationFrame_.emplace(ApplicationFrameVersions[0]);
    chooseVersion(element, ApplicationFrameVersions, 1, "the application frame", false);
    const int slot = frame.entry->id - kFirstApplicationFrameId;
    ApplicationFrameSeen seen;
    ApplicationFrameSeen* outer = applicationSeen_;
    // applicationSeen_ points at this frame's record only during its inner walk, and the outer
    // pointer is put back afterwards; judgeApplicationFrame then uses what was recorded.
    applicationSeen_ = &seen;
    walk(element, {&*applicationFrame_, TableKind::ApplicationFrame, slot}, SectionPath());
    applicationSeen_ = outer;
    judgeApplicationFrame(seen, slot);
    return;
  }
  if (!hotkeyFrame_) hotkeyFrame_.emplace(HotkeyFrameVersions[0]);
  chooseVersion(element, HotkeyFrameVersions, 1, "the hotkey frame", false);
  const int slot = frame.entry->id - kFirstHotkeyFrameId;
  HotkeyFrameSeen seen;
  // slot is the frame id minus kFirstHotkeyFrameId, so the first hotkey frame is slot 0.
  seen.slot = slot;
  HotkeyFrameSeen* outer = hotkeySeen_;
  hotkeySeen_ = &seen;
  walk(element, {&*hotkeyFrame_, TableKind::HotkeyFrame, slot}, SectionPath());
  hotkeySeen_ = outer;
  // The record changes as the frame's properties apply, for the frames that follow.
  HotkeyEntry& hotkey = hotkeys_[slot];
  if (seen.action) hotkey.action = *seen.action;
  if (seen.keyCode) hotkey.keyCode = *seen.keyCode;
  if (seen.modifiers) hotkey.modifiers = *seen.modifiers;
  // Kept for judgeHotkeyMoves, which runs once the whole list has been walked.
  hotkeyFrames_.push_back(seen);
}

void Checker::judgeApplicationFrame(const ApplicationFrameSeen& seen, int slot) {
  // Warns only when the title was set to empty and the same frame also set other text.
  if (seen.title && seen.title->empty() && seen.otherText) {
    add(seen.titleElement, "VALUE", Severity::Warning, "application-removed",
        "the title is empty, so the device removes application " + std::to_string(slot + 1) +
            " with what the frame sets besides it (an application without a title is dropped)");
  }
}

// Compares each walked frame's slot as loaded (device_.hotkeys) with the working copy after all
// frames, so a key moved and then moved back raises nothing.
void Checker::judgeHotkeyMoves(const std::vector<HotkeyFrameSeen>& frames) {
  for (const HotkeyFrameSeen& frame : frames) {
    const HotkeyEntry& before = device_.hotkeys[frame.slot];
    const HotkeyEntry& after = hotkeys_[frame.slot];
    if (before.keyCode == after.keyCode && before.modifiers == after.modifiers) continue;
    const std::string from = hotkeyName(before);
    // keyCode 0 in the working copy means the frame removed the key.
    if (after.keyCode == 0) {
      add(frame.keyElement, "VALUE", Severity::Warning, "hotkey-removed",
          "VirtualKey 0 removes the hotkey " + from + " at commit");
      continue;
    }
    const std::string to = hotkeyName(after);
    int other = -1;
    // Looks in every other slot for the same key and modifiers after the walk; when several match,
    // the last one found is named.
    for (int k = 0; k < kHotkeyCapacity; ++k) {
      if (k != frame.slot && hotkeys_[k].keyCode == after.keyCode &&
          hotkeys_[k].modifiers == after.modifiers) {
        other = k;
      }
    }
    if (other >= 0) {
      const bool builtIn = isBuiltInKey(after.keyCode, after.modifiers);
      add(frame.keyElement, "VALUE", Severity::Warning, "hotkey-taken",
          "this frame moves the hotkey " + from + " onto " + to + ", which slot " +
              std::to_string(other) + " (frame " + std::to_string(kFirstHotkeyFrameId + other) +
              ") holds too" +
              (builtIn ? ": " + to + " is a built-in key, so the device does not make the move"
                       : ": the device keeps both"));
      continue;
    }
    add(frame.keyElement, "VALUE", Severity::Warning, "hotkey-moved",
        "this frame moves the hotkey " + from + " onto " + to +
            (isBuiltInKey(before.keyCode, before.modifiers)
                 ? "; " + from + " comes back with no action at the next load"
                 : std::string()) +
            ", and the hotkeys' slots (the frame ids) follow the new names from then on");
  }

  // The combination that launched the configuration utility at load gets it back when no
  // hotkey carries that action after the walk.
  const HotkeyEntry& launch = device_.launchConfig;
  // With no launch combination recorded at load (keyCode 0), there is nothing to restore.
  if (launch.keyCode == 0) return;
  for (const HotkeyEntry& h : hotkeys_) {
    if (h.action == 3) return;
  }
  for (const HotkeyFrameSeen& frame : frames) {
    const HotkeyEntry& before = device_.hotkeys[frame.slot];
    // Reports every frame that set an action on a slot which held the launch combination at load.
    if (frame.action && before.keyCode == launch.keyCode && before.modifiers == launch.modifiers) {
      add(frame.actionElement, "VALUE", Severity::Warning, "hotkey-protected",
          hotkeyName(before) + " launches the configuration utility on " + device_.description +
              ", and the device gives it that action back at commit (a document cannot take it "
              "away)");
    }
  }
}

CheckDevice::CheckDevice(const DeviceSettings& settings, std::string text)
    : description(std::move(text)) {
  // Zeroed first, so it reads as no combination (keyCode 0) unless loadedHotkeyTable fills it.
  std::memset(&launchConfig, 0, sizeof launchConfig);
  occupied = loadedHotkeyTable(settings.hotkeys, hotkeys, &launchConfig);
  auto qrv = settings.settings.find(5);
  // enableQrv is 1 when the settings hold no entry under key 5.
  enableQrv = qrv == settings.settings.end() ? 1 : qrv->second;
}
