// The judge's structure: what the manager and the plug-in's walk did with the document, its
// component, its sections and ids, its frames and hotkeys, beside what the document says.
#include <algorithm>
#include <cstring>

#include "hzkcore/document_ids.h"
#include "manager/configuration_document.h"
#include "plugin/entry/component.h"
#include "plugin/node/document_vocabulary.h"
#include "plugin/schema/builtin_schema.h"
#include "plugin/settings/handlers.h"
#include "plugin/settings/hotkey_names.h"
#include "tools/qrvdevice/admin/check_judge.h"
#include "tools/qrvdevice/state/device_names.h"
#include "tools/qrvdevice/state/loaded_hotkeys.h"
#include "tools/qrvdevice/state/nearest.h"

namespace {

// The ten TYPE names the device knows; judgeUnknownType copies them into a vector for nearestOf,
// and the returned index picks the suggested name from that vector.
const char* const kTypeNames[] = {"HIDDEN",  "NODE",  "ENUM",  "OPTION",    "STRING",
                                  "INTEGER", "CHECK", "FRAME", "COMPONENT", "CONFIGURATION"};

// Converted once at static initialisation and used only to build message text; kComponentId is the
// same id that qrvconfig::componentIdText() gives as text for attribute comparisons.
const std::string kComponentName = utf8Of(qrvconfig::kComponentName);
const std::int32_t kComponentId = static_cast<std::int32_t>(qrvconfig::kComponentId);

// A null node is no list. Only the two list handlers qualify, and judgeElement gives their
// children a table of frames instead of the schema view.
bool isList(const SchemaNode* node) {
  return node != nullptr && (node->entry->handler == ApplicationListHandler ||
                             node->entry->handler == HotkeyListHandler);
}

// Only these six types count as value-like for judgeMissingId. NODE, FRAME, COMPONENT and
// CONFIGURATION are left out, so an id-less section is never reported as a parameter missing its
// id.
bool isValueType(const std::string& type) {
  return type == "HIDDEN" || type == "ENUM" || type == "OPTION" || type == "STRING" ||
         type == "INTEGER" || type == "CHECK";
}

// The same key naming is used for messages and for comparing a hotkey frame's NAME in judgeNames,
// so both agree on spelling.
std::string keyName(std::uint32_t keyCode, std::uint32_t modifiers) {
  return utf8Of(HotkeyKeyName(keyCode, modifiers));
}

// "F1, F10, F2, ..." for the occupied slots of a loaded table.
std::string keyList(const HotkeyEntry* hotkeys, int occupied, std::size_t limit) {
  // Empty slots (keyCode 0) are skipped without being counted. With limit 2 and slots F1, empty,
  // F10, F2 the result is "F1, F10, ...". The ellipsis appears only when a further occupied slot
  // exists, so exactly two keys give "F1, F10".
  std::string text;
  std::size_t shown = 0;
  for (int slot = 0; slot < occupied; ++slot) {
    if (hotkeys[slot].keyCode == 0) continue;
    if (shown == limit) return text + ", ...";
    // shown is tested before it is incremented, so only the first name has no separator.
    text += (shown++ ? ", " : "") + keyName(hotkeys[slot].keyCode, hotkeys[slot].modifiers);
  }
  return text;
}

// The name a frame entry gives its frame: "FRAME F2" names "F2".
std::string frameEntryName(const Text& entryText) {
  // Everything after the first blank is kept, so an entry "A B C" gives "B C"; text with no blank
  // comes back whole.
  const std::string text = utf8(entryText);
  const std::size_t blank = text.find(' ');
  return blank == std::string::npos ? text : text.substr(blank + 1);
}

// The position a NAME such as "Application 10" gives (9); none for another name.
std::optional<int> namedPosition(const std::string& name) {
  // The name must be the prefix followed by one to four digits: "Application 10" gives 9, while
  // "Application", "Application 0", "Application 1a" and "Application 12345" give none. The
  // four-digit cap keeps number well inside int.
  static const std::string prefix = "Application ";
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() ||
      name.size() > prefix.size() + 4) {
    return std::nullopt;
  }
  int number = 0;
  for (std::size_t k = prefix.size(); k < name.size(); ++k) {
    if (name[k] < '0' || name[k] > '9') return std::nullopt;
    number = number * 10 + (name[k] - '0');
  }
  if (number < 1) return std::nullopt;
  return number - 1;
}

}  // namespace

// Expects seen_.documentRefused to be set, since it is dereferenced at once. Each of the first
// three refusals yields one finding and returns. NoComponent falls through to look for a reason
// the component was not found.
void Judge::judgeRefusedDocument() {
  const ObservedApply::DocumentRefused& refused = *seen_.documentRefused;
  switch (refused.why) {
    case device::DocumentRefusal::TooLarge:
      add(0, nullptr, Severity::Error, "xml-too-large",
          "the document is larger than the " + std::to_string(kMaxConfigurationFileBytes) +
              " bytes (1 MiB) a configuration document may have: the manager refuses it whole "
              "and applies nothing");
      return;
    case device::DocumentRefusal::Unreadable: {
      // Line breaks in the reader's reason become blanks so the finding stays on one line of
      // output.
      std::string reason = utf8(refused.reason);
      for (char& c : reason) {
        if (c == '\n' || c == '\r') c = ' ';
      }
      result_.findings.push_back(
          {refused.line > 0 ? static_cast<std::size_t>(refused.line) : 1,
           refused.column > 0 ? static_cast<std::size_t>(refused.column) : 1, Severity::Error,
           "xml-unreadable",
           "the device cannot read this document (" + (reason.empty() ? "no reason given" : reason) +
               "): it applies nothing"});
      return;
    }
    case device::DocumentRefusal::NoConfiguration: {
      // Element 0 is the document element; the finding points at its TYPE attribute only when it
      // has one.
      std::optional<Text> type = attribute(0, vocabulary::kType);
      add(0, type ? "TYPE" : nullptr, Severity::Error, "no-configuration",
          "the document element is not TYPE=\"CONFIGURATION\"" +
              (type ? " (its TYPE is " + quote(*type) + ")" : std::string(" (it has no TYPE)")) +
              ": the device finds no configuration in the document and applies nothing");
      return;
    }
    case device::DocumentRefusal::NoComponent:
      break;
  }

  // A component element that the manager took for the inside of another component.
  const Text componentId = qrvconfig::componentIdText();
  for (std::size_t k = 0; k < document_.size(); ++k) {
    if (attribute(k, vocabulary::kId) != componentId) continue;
    for (std::size_t up = parentOf(k); up != static_cast<std::size_t>(-1); up = parentOf(up)) {
      const ElementSeen* seen = seenOf(up);
      if (seen == nullptr || seen->passedOver != device::PassOver::OtherComponent) continue;
      std::optional<Text> type = attribute(up, vocabulary::kType);
      add(k, nullptr, Severity::Error, "component-nested",
          "the " + kComponentName + " component lies inside the element at line " +
              std::to_string(lineOf(up)) + ", whose TYPE " + (type ? quote(*type) : "") +
              " makes it another component (the manager reads TYPE without regard to letter "
              "case): the manager does not look inside another component, so the device applies "
              "nothing");
      return;
    }
  }
  // The first element whose NAME is the component name, if any, adds its line and id (or lack of
  // one) to the finding as a hint.
  std::string hint;
  for (std::size_t k = 0; k < document_.size(); ++k) {
    if (nameOf(k) != kComponentName) continue;
    std::optional<Text> id = attribute(k, vocabulary::kId);
    hint = "; the element named '" + kComponentName + "' at line " + std::to_string(lineOf(k)) +
           " has " + (id ? "id " + quote(*id) : std::string("no id"));
    break;
  }
  // Reached only when no ancestor explained the missing component; the hint is empty when no
  // element carries the component's name.
  add(0, nullptr, Severity::Error, "no-component",
      "no element with id " + std::to_string(kComponentId) + ", the " + kComponentName +
          " component, below the CONFIGURATION element: the device applies nothing" + hint);
}

// walked is the component the plug-in walked; chosen is the one the manager marked. When several
// elements are marked chosen, the last visited in seen_.elements wins.
void Judge::judgeComponents() {
  std::optional<std::size_t> chosen, walked;
  if (seen_.walkedComponent != nullptr) walked = indexOf(seen_.walkedComponent);
  for (const auto& [element, seen] : seen_.elements) {
    if (seen.chosen) chosen = indexOf(element);
  }
  // The applied text is reused by every finding below to say which component did take effect.
  const std::string applied =
      walked ? "the component at line " + std::to_string(lineOf(*walked)) : "none";

  const Text componentId = qrvconfig::componentIdText();
  for (std::size_t k = 0; k < document_.size(); ++k) {
    const ElementSeen* seen = seenOf(k);
    // Only elements the device passed over and never reached are reported here; reached ones are
    // judged through judgeChildren.
    if (seen == nullptr || !seen->passedOver || seen->reached) continue;
    // Counts id-carrying elements below k, so each message states how much was lost with the
    // element.
    const std::size_t inside = idsBelow(k);
    switch (*seen->passedOver) {
      case device::PassOver::SecondCopy:
        add(k, nullptr, Severity::Error, "component-copy",
            "a second " + kComponentName + " component: the device applies " + applied +
                " and passes over this one with the " + std::to_string(inside) +
                " element(s) with ids inside it");
        break;
      case device::PassOver::BesideComponent:
        // A stray element beside the component is silent unless it, or something inside it,
        // carries an id: inside 0 and no id attribute adds 0 + 0.
        if (inside + (attribute(k, vocabulary::kId) ? 1 : 0) == 0) break;
        add(k, nullptr, Severity::Error, "beside-component",
            "this element stands below CONFIGURATION but outside the " + kComponentName +
                " component (" + applied + "): the device passes over it" +
                (inside > 0 ? " and the " + std::to_string(inside) + " element(s) with ids inside it"
                            : std::string()) +
                " (was the component closed too early?)");
        break;
      case device::PassOver::OtherComponent:
        // Scans the elements after k in index order while they still descend from k. It climbs
        // from each parent until the index is no longer above k, and stops at the first element
        // whose climb does not land on k, which assumes descendants follow their ancestor
        // contiguously.
        for (std::size_t below = k + 1; below < document_.size(); ++below) {
          std::size_t up = parentOf(below);
          while (up != static_cast<std::size_t>(-1) && up > k) up = parentOf(up);
          if (up != k) break;
          const ElementSeen* inner = seenOf(below);
          // Only a component-id element the device did not enter is reported, as a warning, since
          // the applied component is named in the text.
          if (attribute(below, vocabulary::kId) == componentId && !(inner && inner->entered)) {
            add(below, nullptr, Severity::Warning, "component-nested",
                "this element with id " + std::to_string(kComponentId) +
                    " lies inside another component, where the device does not look; it applies " +
                    applied + " instead");
          }
        }
        break;
      default:
        break;
    }
  }

  if (!walked) {
    std::string why;
    // Each refusal message is quoted and joined with "; ". With two refusals a and b the result is
    // ` (it warns: "a"; "b"`, and the closing parenthesis is added in the finding.
    for (const ElementSeen::Refused& refused : seen_.walkRefusals) {
      why += (why.empty() ? " (it warns: \"" : "; \"") + utf8(refused.message) + "\"";
    }
    // Pointed at the manager's chosen element when there is one, else at the document element.
    add(chosen ? *chosen : 0, nullptr, Severity::Error, "component-not-applied",
        "the plug-in applies nothing of the " + kComponentName + " component" +
            (why.empty() ? std::string() : why + ")"));
    // Without a walked component there is nothing to judge below, so version and children are
    // skipped.
    return;
  }
  // The manager and the plug-in disagree about which element is the component; the walked one is
  // still the one judged below.
  if (chosen && *chosen != *walked) {
    add(*chosen, nullptr, Severity::Error, "component-nested",
        "the manager hands this component to the plug-in, but the plug-in applies " + applied +
            " instead, which lies inside an element it does not take for a component");
  }
  // seenOf cannot be null here because walked was derived from the plug-in's own walked element.
  const ElementSeen& component = *seenOf(*walked);
  std::vector<std::string> labels;
  // judgeVersion treats the first label as the newest, so rootViews_ is read in its stored order.
  for (const SchemaView& view : rootViews_) labels.push_back(view.label());
  judgeVersion(*walked, component, "the component", labels, true);
  // Starts from the first view and switches to one whose label equals the VERSION the device
  // found. If several labels match, the last wins. rootViews_ must not be empty.
  const SchemaView* view = &rootViews_[0];
  if (component.version && component.version->found && component.version->label) {
    for (const SchemaView& candidate : rootViews_) {
      if (candidate.label() == utf8(*component.version->label)) view = &candidate;
    }
  }
  // The root table has slot -1 and starts a fresh section path for the component's top level.
  judgeChildren(*walked, Table{TableKind::Root, view, -1}, SectionPath());
}

void Judge::judgeVersion(std::size_t element, const ElementSeen& seen, const std::string& what,
                         const std::vector<std::string>& labels, bool noteMissing) {
  // No version record means the device did not read a version for this element, so there is
  // nothing to say.
  if (!seen.version) return;
  // newest is empty when no labels are given; every caller shown passes at least one.
  const std::string newest = labels.empty() ? std::string() : labels.front();
  // An absent or empty VERSION is a note only when noteMissing is set; frames and lists pass false
  // and stay silent.
  if (!seen.version->label || seen.version->label->empty()) {
    if (noteMissing) {
      add(element, nullptr, Severity::Note, "version-missing",
          what + " has no VERSION: the device reads it with the newest version, " + newest);
    }
    return;
  }
  // A label the device recognised needs no finding; otherwise the warning lists every known label
  // joined by ", ".
  if (seen.version->found) return;
  std::string known;
  for (const std::string& label : labels) known += (known.empty() ? "" : ", ") + label;
  add(element, "VERSION", Severity::Warning, "version-unknown",
      "VERSION " + quote(*seen.version->label) + " names no version of " + what + " (it has " +
          known + "): the device reads it with the newest, " + newest);
}

void Judge::judgeChildren(std::size_t parent, const Table& table, const SectionPath& path) {
  // Each child is judged independently with the same table and path; sections extend the path
  // themselves in judgeElement.
  for (std::size_t child : childrenOf(parent)) judgeElement(child, table, path);
}

void Judge::judgeElement(std::size_t index, const Table& table, const SectionPath& path) {
  const ElementSeen* seen = seenOf(index);
  if (seen == nullptr || !seen->reached) return;  // what its parent's judgement accounts for
  // Only the first refusal is looked at; an unknown TYPE ends the judgement of the element and of
  // everything inside it here.
  if (!seen->refused.empty() && seen->refused.front().why == device::Refusal::NodeType) {
    judgeUnknownType(index, *seen);
    return;
  }
  // An element without an id that the device entered is a section: its children are judged under
  // the path extended by enterSection. One it did not enter gets both the lost-ids and the
  // missing-id checks.
  if (seen->passedOver == device::PassOver::NoId) {
    if (seen->entered) {
      judgeChildren(index, table, enterSection(index, table, path));
      return;
    }
    judgeNotEntered(index);
    judgeMissingId(index, table);
    return;
  }
  if (seen->passedOver == device::PassOver::NoEntry) {
    // A missing id attribute is passed as -1; entered children keep the current path because a
    // numbered element is not a named section.
    std::optional<Text> id = attribute(index, vocabulary::kId);
    judgeUnknownId(index, table, id ? parseDecimal(id->c_str()) : -1);
    if (seen->entered) judgeChildren(index, table, path);
    return;
  }
  // An element with no match and no pass-over reason gets no finding.
  if (!seen->matched) return;
  const ElementSeen::Match& match = *seen->matched;

  // A frame of a list: its own table.
  if (table.kind == TableKind::ApplicationList || table.kind == TableKind::HotkeyList) {
    const bool applications = table.kind == TableKind::ApplicationList;
    judgeNames(index, table, nullptr, *seen, path);
    // Frames are checked against only their first version's label, and noteMissing is false, so a
    // frame without VERSION is not reported.
    judgeVersion(index, *seen, applications ? "the application frame" : "the hotkey frame",
                 {SchemaView(applications ? ApplicationFrameVersions[0] : HotkeyFrameVersions[0])
                      .label()},
                 false);
    if (seen->frame) {
      judgeChildren(index,
                    Table{applications ? TableKind::ApplicationFrame : TableKind::HotkeyFrame,
                          applications ? &applicationFrame_ : &hotkeyFrame_, seen->frame->slot},
                    SectionPath());
      // Application frames are judged for title and position only after their properties have been
      // judged.
      if (applications) judgeApplicationFrame(index, *seen);
    }
    return;
  }

  // The node is kept only if its entry text equals what the device matched, so an id that means
  // something else in this view gives no finding at all.
  const SchemaNode* node = table.view != nullptr ? table.view->byId(match.id) : nullptr;
  if (node != nullptr && Text(node->entry->text) != match.entryText) node = nullptr;
  if (node == nullptr) return;
  if (isList(node)) {
    const bool applications = node->entry->handler == ApplicationListHandler;
    judgeNames(index, table, node, *seen, path);
    // A list is checked against the single label "1.0.0". Its children get a table with no view,
    // which is why judgeUnknownId offers no name-based suggestion inside lists.
    judgeVersion(index, *seen, node->name, {"1.0.0"}, false);
    // The moves of the hotkeys are judged first: they explain the values of the keys.
    if (!applications) judgeHotkeyFrames(index);
    judgeChildren(index,
                  Table{applications ? TableKind::ApplicationList : TableKind::HotkeyList,
                        nullptr, -1},
                  SectionPath());
    return;
  }
  // Matched ordinary elements keep the current path for their children; only id-less sections
  // extend it.
  if (seen->entered) {
    judgeChildren(index, table, path);
  } else {
    judgeNotEntered(index);
  }
  // A matched element with no handler run has nothing stored, so names and value are not judged.
  if (!match.handled) return;
  judgeNames(index, table, node, *seen, path);
  // A gated element is reported instead of having its value judged, since nothing of it was
  // applied.
  if (seen->passedOver == device::PassOver::Gated) {
    add(index, nullptr, Severity::Error, "gate-off",
        "'Enable QRV' is off when the device comes to this element: the device does not apply " +
            node->name + " (with Enable QRV off, only Enable QRV and the password are applied)");
    return;
  }
  judgeValue(index, *node, *seen);
}

// Reports an element whose TYPE the device refused, suggesting the nearest known type name when
// nearestOf returns one.
void Judge::judgeUnknownType(std::size_t index, const ElementSeen& seen) {
  std::optional<Text> type = attribute(index, vocabulary::kType);
  std::optional<Text> id = attribute(index, vocabulary::kId);
  // An empty id attribute counts as no id for the severity below.
  const bool ownId = id && !id->empty();
  const std::size_t inside = idsBelow(index);
  std::string message = type ? "TYPE " + quote(*type) + " is none of the types the device knows"
                             : std::string("this element has no TYPE");
  if (type) {
    std::vector<std::string> names(std::begin(kTypeNames), std::end(kTypeNames));
    int closest = nearestOf(utf8(*type), names, 2, true);
    if (closest >= 0) message += " (did you mean " + names[static_cast<std::size_t>(closest)] + "?)";
  }
  message += ": the device passes over it";
  if (inside > 0) message += " and the " + std::to_string(inside) + " element(s) with ids inside it";
  if (ownId) message += ", id and all";
  (void)seen;
  // Error when an id is lost, either the element's own or any inside it; a warning when only an
  // id-less, empty-of-ids element is skipped. The check code also tells an absent TYPE from an
  // unknown one.
  add(index, type ? "TYPE" : nullptr, ownId || inside ? Severity::Error : Severity::Warning,
      type ? "type-unknown" : "type-missing", message);
}

// Silent when nothing with an id lies below, since then skipping the element loses no parameter.
void Judge::judgeNotEntered(std::size_t index) {
  const std::size_t inside = idsBelow(index);
  if (inside == 0) return;
  std::optional<Text> type = attribute(index, vocabulary::kType);
  std::optional<Text> version = attribute(index, vocabulary::kVersion);
  const std::string typeText = type ? utf8(*type) : std::string();
  // The TYPE comparison is exact, so "node" in lower case is not treated as a section here and the
  // finding points at TYPE.
  const bool section = typeText == "NODE" || typeText == "FRAME";
  add(index, section && version ? "VERSION" : "TYPE", Severity::Error, "section-skipped",
      std::string(section && version ? "this element carries a VERSION"
                                     : "this element is TYPE " + typeText) +
          ", and the device does not look inside it: the " + std::to_string(inside) +
          " element(s) with ids inside it are not applied (it opens NODE and FRAME elements "
          "without VERSION, and lists and frames by their ids)");
}

// Returns the path with this section's name appended. known turns false once the path can no
// longer be matched against the schema, and it stays false once false or without a view.
SectionPath Judge::enterSection(std::size_t index, const Table& table, const SectionPath& path) {
  const std::string name = nameOf(index);
  SectionPath inner{path.names, path.known};
  inner.names.push_back(name);
  if (!path.known || table.view == nullptr) return {inner.names, false};

  // The schema's node for the path so far.
  const SchemaView& view = *table.view;
  // Walks the schema from the root (-1) along the segments entered so far. For each segment the
  // last child with that name is taken, and -2 marks that none was found.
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
      // The name belongs to a parameter, not a section: the element was meant to be that parameter
      // but carries no id, so the path becomes unknown.
      if (node.entry->id != -1) {
        add(index, nullptr, Severity::Error, "id-missing",
            "'" + name + "' has no id: the device knows it only by its id " +
                std::to_string(node.entry->id) + ", so it is not applied as " + name);
        return {inner.names, false};
      }
      return inner;
    }
    // Candidate sections are the id-less children that have children of their own; they feed both
    // the suggestion and the list in the last warning.
    if (node.entry->id == -1 && !view.childrenOf(child).empty()) sections.push_back(node.name);
  }

  const std::string where =
      path.names.empty() ? "at the top of the component" : "in " + joinedPath(path.names, "");
  // When a close section name exists, the path takes the schema's spelling and stays known, so the
  // children are still checked for placement against that section.
  int closest = nearestOf(name, sections, 3, false);
  if (closest >= 0) {
    inner.names.back() = sections[static_cast<std::size_t>(closest)];
    add(index, "NAME", Severity::Warning, "section-name",
        "section " + quoteUtf8(name) + " is no section " + where + "; did you mean '" +
            inner.names.back() + "'? (the device goes by ids, so what is inside still applies)");
    return inner;
  }
  // Otherwise the whole schema is searched for a non-stub section of that name. If one is found,
  // its real schema path replaces the document's path, so the children are compared with where the
  // schema puts them.
  for (const SchemaNode& node : view.nodes()) {
    if (!node.stub && node.name == name && node.entry->id == -1 &&
        !view.childrenOf(node.index).empty()) {
      std::vector<std::string> real = view.pathOf(node.index);
      real.push_back(name);
      add(index, "NAME", Severity::Warning, "section-misplaced",
          "section '" + name + "' stands " + where + "; the schema has it " +
              (view.pathOf(node.index).empty() ? std::string("at the top of the component")
                                               : "in " + joinedPath(view.pathOf(node.index), "")) +
              " (the device goes by ids, so what is inside still applies)");
      return {real, true};
    }
  }
  std::string list;
  for (const std::string& section : sections) list += (list.empty() ? "" : ", ") + section;
  add(index, "NAME", Severity::Warning, "section-name",
      "section " + quoteUtf8(name) + " is no section of the schema " + where +
          (list.empty() ? std::string() : " (there: " + list + ")") +
          "; the device goes by ids, so what is inside still applies");
  // No section fits, so the children's placement cannot be judged; they are still applied by id.
  return {inner.names, false};
}

void Judge::judgeMissingId(std::size_t index, const Table& table) {
  std::optional<Text> type = attribute(index, vocabulary::kType);
  // Only value-like elements are reported: a value TYPE, or any VALUE attribute regardless of
  // TYPE.
  const bool valueLike = (type && isValueType(utf8(*type))) || attribute(index, vocabulary::kValue);
  if (!valueLike) return;
  const std::string name = nameOf(index);
  if (table.view != nullptr) {
    // The first non-stub parameter in the view with the same NAME supplies the id the element
    // probably lacks.
    for (const SchemaNode& node : table.view->nodes()) {
      if (!node.stub && node.name == name && node.entry->id != -1) {
        add(index, nullptr, Severity::Error, "id-missing",
            "'" + name + "' has no id: the device passes over it (the schema's " + name +
                " is id " + std::to_string(node.entry->id) + ")");
        return;
      }
    }
  }
  // Without a schema match, an element carrying a VALUE is an error because a value is lost; one
  // without is only a warning.
  add(index, nullptr, attribute(index, vocabulary::kValue) ? Severity::Error : Severity::Warning,
      "id-missing", "this element has no id: the device passes over it");
}

void Judge::judgeUnknownId(std::size_t index, const Table& table, std::int32_t id) {
  const std::size_t inside = idsBelow(index);
  const std::string lost =
      inside > 0 ? " and the " + std::to_string(inside) + " element(s) with ids inside it" : "";
  // Ids from kFirstApplicationFrameId + kApplicationCapacity up to kFirstApplicationFrameId + 99
  // are read as application frames beyond the capacity. The first such id is reported as
  // application kApplicationCapacity + 1.
  if (table.kind == TableKind::ApplicationList && id >= kFirstApplicationFrameId + kApplicationCapacity &&
      id < kFirstApplicationFrameId + 100) {
    add(index, "id", Severity::Error, "application-slot",
        "application frame " + std::to_string(id) + " would be application " +
            std::to_string(id - kFirstApplicationFrameId + 1) + ", but the device keeps " +
            std::to_string(kApplicationCapacity) + " (frames " +
            std::to_string(kFirstApplicationFrameId) + " to " +
            std::to_string(kFirstApplicationFrameId + kApplicationCapacity - 1) +
            "): it passes over this frame" + lost);
    return;
  }
  // A hotkey frame id inside the capacity that still has no entry addresses a slot this device's
  // loaded table does not fill; up to 12 of its occupied keys are listed.
  if (table.kind == TableKind::HotkeyList && id >= kFirstHotkeyFrameId &&
      id < kFirstHotkeyFrameId + kHotkeyCapacity) {
    HotkeyEntry hotkeys[kHotkeyCapacity];
    const int occupied = loadedHotkeyTable(device_.state.settings.hotkeys, hotkeys, nullptr);
    add(index, "id", Severity::Error, "hotkey-slot",
        "hotkey frame " + std::to_string(id) + " addresses slot " +
            std::to_string(id - kFirstHotkeyFrameId) + ", which " + device_.description +
            " does not have (its hotkeys are frames " + std::to_string(kFirstHotkeyFrameId) +
            " to " + std::to_string(kFirstHotkeyFrameId + occupied - 1) + ": " +
            keyList(hotkeys, occupied, 12) +
            "); a document changes the hotkeys a device has and cannot add one, so the device "
            "passes over this frame" + lost);
    return;
  }

  // The last branch covers the hotkey list, the only table kind left.
  std::string where = table.kind == TableKind::Root               ? "of the component"
                      : table.kind == TableKind::ApplicationFrame ? "of an application frame"
                      : table.kind == TableKind::HotkeyFrame      ? "of a hotkey frame"
                      : table.kind == TableKind::ApplicationList  ? "of Authorized Applications"
                                                                  : "of Hotkeys";
  std::string message = "id " + std::to_string(id) + " matches no parameter " + where +
                        ": the device passes over this element" + lost;
  // Frame ids used at the top of the component get a hint naming the list they belong in, instead
  // of a nearest-id suggestion.
  if (table.kind == TableKind::Root && id >= kFirstHotkeyFrameId &&
      id < kFirstHotkeyFrameId + kHotkeyCapacity) {
    message += " (hotkey frames are read only inside Hotkeys, id " +
               std::to_string(kHotkeyListId) + ")";
  } else if (table.kind == TableKind::Root && id >= kFirstApplicationFrameId &&
             id < kFirstApplicationFrameId + kApplicationCapacity) {
    message += " (application frames are read only inside Authorized Applications, id " +
               std::to_string(kApplicationListId) + ")";
  } else if (table.view != nullptr) {
    const std::string name = nameOf(index);
    const SchemaNode* byName = nullptr;
    std::vector<std::string> ids;
    std::vector<const SchemaNode*> nodes;
    // Stubs and nodes without a handler are left out. ids and nodes are filled in step, so the
    // index from nearestOf picks both the id and its node's name.
    for (const SchemaNode& node : table.view->nodes()) {
      if (node.stub || node.entry->handler == nullptr) continue;
      if (node.name == name && byName == nullptr) byName = &node;
      ids.push_back(std::to_string(node.entry->id));
      nodes.push_back(&node);
    }
    int closest = nearestOf(std::to_string(id), ids, 2, false);
    // A parameter with the same NAME wins over the nearest id by text, since the name says which
    // parameter was meant.
    if (byName != nullptr) {
      message += " (did you mean " + std::to_string(byName->entry->id) + " " + name + "?)";
    } else if (closest >= 0) {
      message += " (did you mean " + ids[static_cast<std::size_t>(closest)] + " " +
                 nodes[static_cast<std::size_t>(closest)]->name + "?)";
    }
  }
  add(index, "id", Severity::Error, "id-unknown", message);
}

// Callers pass only matched elements, since seen.matched is dereferenced. Hotkey frames compare
// NAME with the key the device holds in that slot; application frames are left to
// judgeApplicationFrame; other elements compare NAME and placement with the schema node.
void Judge::judgeNames(std::size_t index, const Table& table, const SchemaNode* node,
                       const ElementSeen& seen, const SectionPath& path) {
  const std::string name = nameOf(index);
  const std::int32_t id = seen.matched->id;
  if (table.kind == TableKind::HotkeyList) {
    const std::string key = frameEntryName(seen.matched->entryText);
    if (name == key) return;
    // The slot is the frame id's offset from the first hotkey frame id, as in judgeUnknownId.
    const int slot = id - kFirstHotkeyFrameId;
    std::string message = "frame " + std::to_string(id) + " is named " + quoteUtf8(name) +
                          ", but slot " + std::to_string(slot) + " holds " + key + " on " +
                          device_.description + ": the id decides, so this frame changes " + key;
    HotkeyEntry hotkeys[kHotkeyCapacity];
    const int occupied = loadedHotkeyTable(device_.state.settings.hotkeys, hotkeys, nullptr);
    int other = -1;
    // If the NAME is another occupied key on the device, the last slot holding it is named in the
    // message; otherwise the message says no such hotkey can be added.
    for (int k = 0; k < occupied; ++k) {
      if (hotkeys[k].keyCode != 0 && keyName(hotkeys[k].keyCode, hotkeys[k].modifiers) == name) {
        other = k;
      }
    }
    message += other >= 0 ? " (" + name + " is frame " +
                                std::to_string(kFirstHotkeyFrameId + other) + " there)"
                          : " (a document cannot add a hotkey " + quoteUtf8(name) + ")";
    add(index, "id", Severity::Error, "frame-name", message);
    return;
  }
  if (table.kind == TableKind::ApplicationList) return;  // judged with the frame's position
  if (node == nullptr) return;
  if (name != node->name) {
    add(index, "NAME", Severity::Warning, "name-mismatch",
        "NAME " + quoteUtf8(name) + " is not the name of id " + std::to_string(id) + " ('" +
            node->name + "'): the device goes by the id and applies it as " + node->name);
  }
  // Placement is checked only while the section path is known; an unknown path would make every
  // element look misplaced.
  if (path.known && table.view != nullptr) {
    std::vector<std::string> schemaPath = table.view->pathOf(node->index);
    if (schemaPath != path.names) {
      add(index, nullptr, Severity::Warning, "misplaced",
          node->name + " stands in " + joinedPath(path.names, "the top") +
              "; the schema has it in " + joinedPath(schemaPath, "the top") +
              " (the device applies it by its id wherever it stands)");
    }
  }
}

// Judges an application frame after its properties: an unplaced frame is explained by its title, a
// placed one by its position and name.
void Judge::judgeApplicationFrame(std::size_t index, const ElementSeen& seen) {
  const int slot = seen.frame->slot;
  const std::string name = nameOf(index);
  const std::string entryName = frameEntryName(seen.matched->entryText);
  auto placed = seen_.applicationsPlaced.find(slot);
  // -1 means the device placed nothing for this slot, which the code below reads as a frame whose
  // title left no application.
  const int position = placed == seen_.applicationsPlaced.end() ? -1 : placed->second;
  const std::int32_t id = seen.matched->id;

  if (position < 0) {
    std::optional<std::size_t> title = propertyElement(index, ApplicationProperty::title);
    bool otherText = false;
    // Every property but the title is scanned for a stored non-empty text or non-zero number, and
    // each is recorded in judged_ along with the title.
    for (std::size_t child : childrenOf(index)) {
      const ElementSeen* property = seenOf(child);
      if (property == nullptr || child == title) continue;
      for (const ElementSeen::Stored& stored : property->stored) {
        otherText = otherText || (stored.text && !stored.text->empty()) ||
                    (!stored.text && stored.number != 0);
      }
      judged_.push_back(child);
    }
    if (title) judged_.push_back(*title);
    // A frame for an application the device already had removes it; a new frame that sets other
    // values but no title stores nothing. A new frame that sets nothing is silent.
    if (seen.frame->occupied) {
      add(title ? *title : index, title ? "VALUE" : nullptr, Severity::Warning,
          "application-removed",
          "the title is empty, so the device removes application " + std::to_string(slot + 1) +
              (otherText ? " with what the frame sets besides it" : std::string()) +
              " (an application without a title is dropped)");
    } else if (otherText) {
      add(index, nullptr, Severity::Error, "application-untitled",
          "frame " + std::to_string(id) + " adds an application without a title, which the "
          "device does not keep: nothing of this frame is stored");
    }
    return;
  }
  // A NAME of the form "Application N" states the intended position N-1; any other name falls back
  // to the frame's slot. For example, NAME "Application 3" placed at 1 is reported as becoming
  // application 2, not application 3.
  const std::optional<int> named = namedPosition(name);
  const int meant = named ? *named : slot;
  // A wrong position outranks a wrong name, so at most one of the two findings is added.
  if (position != meant) {
    add(index, "id", Severity::Error, "application-position",
        "frame " + std::to_string(id) + (name.empty() ? "" : " (" + quoteUtf8(name) + ")") +
            " becomes application " + std::to_string(position + 1) + " on " +
            device_.description + ", not application " + std::to_string(meant + 1) + " (" +
            std::to_string(device_.state.settings.applications.size()) +
            " application(s) before; the device keeps its list without gaps)");
  } else if (name != entryName) {
    add(index, "NAME", Severity::Warning, "frame-name",
        "frame " + std::to_string(id) + " is named " + quoteUtf8(name) + ", but it is " +
            entryName + " (the id decides)");
  }
}

// Compares the device's hotkey table before the apply with the table loaded from the state after
// it, and explains each move, removal, refusal and restored action per frame.
void Judge::judgeHotkeyFrames(std::size_t list) {
  HotkeyEntry before[kHotkeyCapacity];
  const int occupied = loadedHotkeyTable(device_.state.settings.hotkeys, before, nullptr);
  HotkeyEntry reloaded[kHotkeyCapacity];
  const int reloadedCount = loadedHotkeyTable(result_.after.settings.hotkeys, reloaded, nullptr);
  // Finds the gone key again in the reloaded table, matching both key code and modifiers, to say
  // it returns at the next start; an empty string when it does not.
  auto comesBack = [&](const HotkeyEntry& gone) -> std::string {
    for (int k = 0; k < reloadedCount; ++k) {
      if (reloaded[k].keyCode == gone.keyCode && reloaded[k].modifiers == gone.modifiers) {
        const std::string action = actionName(reloaded[k].action);
        return "; " + keyName(gone.keyCode, gone.modifiers) + " comes back" +
               (action.empty() ? std::string() : " with " + action) + " at the next start";
      }
    }
    return std::string();
  };
  // An index outside the old table gives a generic name rather than reading past before.
  auto otherName = [&](int other) {
    return other >= 0 && other < occupied ? keyName(before[other].keyCode, before[other].modifiers)
                                          : std::string("another hotkey");
  };

  for (std::size_t frame : childrenOf(list)) {
    const ElementSeen* seen = seenOf(frame);
    // Only hotkey frames for slots the device had are judged here; others were reported as unknown
    // ids.
    if (seen == nullptr || !seen->frame || seen->frame->kind != device::RecordKind::Hotkey) continue;
    const int slot = seen->frame->slot;
    if (slot >= occupied) continue;
    const HotkeyEntry& was = before[slot];
    // Findings point at the VirtualKey element, else the modifiers element, else the frame itself.
    std::optional<std::size_t> keyElement = propertyElement(frame, HotkeyProperty::keyCode);
    if (!keyElement) keyElement = propertyElement(frame, HotkeyProperty::modifiers);
    const std::size_t at = keyElement ? *keyElement : frame;
    const std::string from = keyName(was.keyCode, was.modifiers);

    for (const auto& [taken, other] : seen_.hotkeyMovesTakenBack) {
      if (taken != slot) continue;
      // The key the frame named, as its elements stored it before the move was taken back.
      std::uint32_t code = was.keyCode, modifiers = was.modifiers;
      for (std::int32_t property : {HotkeyProperty::keyCode, HotkeyProperty::modifiers}) {
        std::optional<std::size_t> element = propertyElement(frame, property);
        if (!element) continue;
        for (const ElementSeen::Stored& stored : seenOf(*element)->stored) {
          if (stored.target.property != property) continue;
          (property == HotkeyProperty::keyCode ? code : modifiers) =
              static_cast<std::uint32_t>(stored.number);
        }
        // Recorded in judged_ so the refused move is explained here alone.
        judged_.push_back(*element);
      }
      add(at, keyElement ? "VALUE" : nullptr, Severity::Error, "hotkey-kept",
          "the device does not move the hotkey " + from + " onto " + keyName(code, modifiers) +
              ", which the hotkey " + otherName(other) + " holds: it keeps " + from +
              " where it is");
    }
    bool shared = false;
    for (const auto& [moved, other] : seen_.hotkeysShared) {
      if (moved != slot) continue;
      shared = true;
      // The destination is read from the after-apply table only when the placed index is inside
      // it; otherwise "another key" is said.
      auto placed = seen_.hotkeysPlaced.find(slot);
      std::string to = "another key";
      if (placed != seen_.hotkeysPlaced.end() && placed->second >= 0 &&
          static_cast<std::size_t>(placed->second) < result_.after.settings.hotkeys.size()) {
        const StoredHotkeyEntry& now = result_.after.settings.hotkeys[placed->second];
        to = keyName(now.keyCode, now.modifiers);
      }
      add(at, keyElement ? "VALUE" : nullptr, Severity::Warning, "hotkey-taken",
          "this frame moves the hotkey " + from + " onto " + to + ", which the hotkey " +
              otherName(other) + " holds too: the device keeps both");
    }
    auto placed = seen_.hotkeysPlaced.find(slot);
    // A negative placement means the hotkey was removed; continue skips the move check, whose cast
    // would otherwise turn the negative index into a huge one.
    if (placed != seen_.hotkeysPlaced.end() && placed->second < 0) {
      add(at, keyElement ? "VALUE" : nullptr, Severity::Warning, "hotkey-removed",
          "VirtualKey 0 removes the hotkey " + from + comesBack(was));
      continue;
    }
    // A shared move was already reported, so only an unshared change of key code or modifiers
    // gives hotkey-moved.
    if (!shared && placed != seen_.hotkeysPlaced.end() &&
        static_cast<std::size_t>(placed->second) < result_.after.settings.hotkeys.size()) {
      const StoredHotkeyEntry& now = result_.after.settings.hotkeys[placed->second];
      if (now.keyCode != was.keyCode || now.modifiers != was.modifiers) {
        add(at, keyElement ? "VALUE" : nullptr, Severity::Warning, "hotkey-moved",
            "this frame moves the hotkey " + from + " onto " + keyName(now.keyCode, now.modifiers) +
                comesBack(was) +
                ", and the hotkeys' slots (the frame ids) follow the new names from then on");
      }
    }
  }
  // Each slot whose action the device restored is reported at its action element when the frame
  // has one; a slot beyond the old table is called "This hotkey".
  for (int slot : seen_.hotkeyActionsRestored) {
    std::optional<std::size_t> frame = frameElement(seen_, device::RecordKind::Hotkey, slot);
    if (!frame) continue;
    std::optional<std::size_t> action = propertyElement(*frame, HotkeyProperty::action);
    add(action ? *action : *frame, action ? "VALUE" : nullptr, Severity::Error,
        "hotkey-protected",
        (slot < occupied ? keyName(before[slot].keyCode, before[slot].modifiers)
                         : std::string("This hotkey")) +
            " launches the configuration utility on " + device_.description +
            ", and the device gives it that action back at commit (a document cannot take it "
            "away)");
    if (action) judged_.push_back(*action);
  }
}
