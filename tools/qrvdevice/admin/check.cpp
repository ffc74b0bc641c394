// Checking a document: the device's own apply on a scratch device, watched, then judged; and a
// second delivery to the state the first one left.
#include "tools/qrvdevice/admin/check.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "hzkcore/document_ids.h"
#include "plugin/node/attribute_text.h"
#include "plugin/node/document_vocabulary.h"
#include "plugin/schema/builtin_schema.h"
#include "tools/qrvdevice/admin/check_judge.h"
#include "tools/qrvdevice/admin/deliveries.h"
#include "tools/qrvdevice/admin/scratch_device.h"

namespace fs = std::filesystem;

namespace {

// The document's place on the scratch device: \Temp and its own file name, when that is a
// plain one, so that what the device says of it names the file the administrator knows.
Text devicePathFor(const std::string& name) {
  // A base name is plain when it is non-empty, under 100 bytes, does not start with '.' and holds
  // no backslash, slash or double quote. For example, "configs/kiosk.xml" becomes \Temp\kiosk.xml,
  // while ".kiosk.xml" or a path ending in a separator falls back to \Temp\document.xml.
  std::string base = fs::path(name).filename().string();
  const bool plain = !base.empty() && base.size() < 100 && base[0] != '.' &&
                     base.find_first_of("\\/\"") == std::string::npos;
  return textFromUtf8("\\Temp\\" + (plain ? base : std::string("document.xml")));
}

// Declared here so both public overloads above its definition can call it.
device::Result checkOn(ScratchDevice& scratch, const std::string& name, const std::string& bytes,
                       const CheckDevice& device, CheckResult& out);

}  // namespace

device::Result checkDocument(const std::string& name, const std::string& bytes,
                             const CheckDevice& device, CheckResult& out) {
  // The scratch device is made from the target state for this one check and goes away when the
  // call returns.
  ScratchDevice scratch;
  if (device::Result made = scratch.create(device.state); !made) return made;
  return checkOn(scratch, name, bytes, device, out);
}

device::Result checkDocument(ScratchDevice& scratch, const std::string& name,
                             const std::string& bytes, const CheckDevice& device,
                             CheckResult& out) {
  // The state is loaded again on every call, so what an earlier check delivered to the shared
  // scratch device does not carry into this one.
  if (device::Result loaded = scratch.load(device.state); !loaded) return loaded;
  return checkOn(scratch, name, bytes, device, out);
}

namespace {

device::Result checkOn(ScratchDevice& scratch, const std::string& name, const std::string& bytes,
                       const CheckDevice& device, CheckResult& out) {
  const Text path = devicePathFor(name);
  // The document must be on the scratch device before it is loaded, since the load reads it from
  // the device path.
  if (device::Result placed = scratch.place(path, bytes); !placed) return placed;
  Deliveries run;
  // The state is read before any delivery so that `before` is the untouched device.
  if (device::Result read = readDeviceState(run.before); !read) return read;
  ComRef<IXMLDOMDocument> document = loadWatched(path.c_str(), run.first);
  // A failure here means the device could not be run; a refused document still returns success and
  // is judged below.
  if (device::Result delivered = deliverTwice(document.get(), path.c_str(), Watch::Values, run);
      !delivered) {
    return delivered;
  }
  out.before = std::move(run.before);
  out.after = std::move(run.after);
  out.again = std::move(run.again);
  // Redelivery changes are computed only when the second delivery changed something; otherwise the
  // list stays empty and judgeRedelivery returns at once.
  if (run.changedAgain) out.redelivery = stateChanges(out.after, out.again);

  SourcePositions positions;
  // Positions come from the raw bytes, so every finding can point back to a line and column of the
  // file itself.
  positions.read(bytes);
  Judge judge(document.get(), positions, run.first, device, out);
  // The first delivery is judged before the second, and findings are sorted only at the end,
  // because each judging step appends them in its own order.
  judge.judge();
  judge.judgeRedelivery(run.second);
  sortFindings(out.findings);
  return device::Result();
}

}  // namespace

// ---- the judge's document and findings ----

Judge::Judge(IXMLDOMDocument* document, const SourcePositions& positions,
             const ObservedApply& seen, const CheckDevice& device, CheckResult& result)
    : domDocument_(document),
      document_(document),
      positions_(positions),
      seen_(seen),
      device_(device),
      result_(result),
      applicationFrame_(ApplicationFrameVersions[0]),
      hotkeyFrame_(HotkeyFrameVersions[0]) {
  // One view per root version is kept, while both frame views take the first listed version.
  for (const SchemaVersion& version : RootVersions) rootViews_.emplace_back(version);
}

std::string Judge::nameOf(std::size_t index) const {
  std::optional<Text> name = attribute(index, vocabulary::kName);
  // An element without a name attribute gives an empty string, not a missing value.
  return name ? utf8(*name) : std::string();
}

std::optional<std::size_t> Judge::frameElement(const ObservedApply& seen,
                                               device::RecordKind kind, int slot) const {
  std::optional<std::size_t> found;
  for (const auto& [element, outcome] : seen.elements) {
    if (outcome.frame && outcome.frame->kind == kind && outcome.frame->slot == slot) {
      std::optional<std::size_t> index = indexOf(element);
      // When several elements form a frame of the same kind and slot, the one latest in the
      // document is returned. Elements the document cannot index are skipped.
      if (index && (!found || *index > *found)) found = index;  // the last frame decides
    }
  }
  return found;
}

std::optional<std::size_t> Judge::propertyElement(std::size_t frame, std::int32_t property) const {
  std::optional<std::size_t> found;
  // A depth-first walk with an explicit stack over every descendant; the frame itself is never
  // examined. Because the result is the highest index among matches, the walk order does not
  // change it. Only the property is compared, not the record kind or number.
  std::vector<std::size_t> open = {frame};
  while (!open.empty()) {
    const std::size_t at = open.back();
    open.pop_back();
    for (std::size_t child : childrenOf(at)) {
      open.push_back(child);
      if (const ElementSeen* seen = seenOf(child)) {
        for (const ElementSeen::Stored& stored : seen->stored) {
          if (stored.target.property == property && (!found || child > *found)) found = child;
        }
      }
    }
  }
  return found;
}

void Judge::add(std::size_t index, const char* name, Severity severity, const char* code,
                const std::string& message) {
  // A line or column of 0 becomes 1, so every finding points somewhere in the file.
  SourcePosition at = name ? positions_.attribute(index, name) : positions_.element(index);
  result_.findings.push_back({at.line ? at.line : 1, at.column ? at.column : 1, severity, code,
                              message});
}

void Judge::judge() {
  // Letter case is judged even for a refused document. Overrides and components are skipped then,
  // since the device stored nothing.
  judgeAttributeCase();
  if (seen_.documentRefused) {
    judgeRefusedDocument();
    return;
  }
  judgeOverrides();
  judgeComponents();
}

void Judge::judgeAttributeCase() {
  for (std::size_t index = 0; index < positions_.size(); ++index) {
    const std::vector<std::string> names = positions_.attributeNames(index);
    for (const std::string& written : names) {
      for (const WCHAR* attribute : vocabulary::kAttributes) {
        const std::string read = textToUtf8(attribute);
        // Exact matches and names that differ beyond letter case are skipped. What is left is a
        // written name equal to a vocabulary attribute only when case is ignored.
        if (written == read || textCompareNoCase(textFromUtf8(written).c_str(), attribute) != 0) {
          continue;
        }
        const bool alsoRead = std::find(names.begin(), names.end(), read) != names.end();
        // If the element also carries the exact spelling, the device still reads a value, so this
        // is a warning; with only the mis-cased spelling the value is lost, so it is an error.
        add(index, written.c_str(), alsoRead ? Severity::Warning : Severity::Error,
            "attribute-case",
            "the device reads only '" + read + "', letter for letter: it " +
                (alsoRead ? "reads the element's '" + read + "' and passes over '" + written + "'"
                          : "passes over '" + written + "', as if the element had no " + read));
      }
    }
  }
}

void Judge::judgeRedelivery(const ObservedApply& again) {
  if (result_.redelivery.empty()) return;
  std::optional<std::size_t> component =
      again.walkedComponent ? indexOf(again.walkedComponent) : std::nullopt;
  for (const StateChange& change : result_.redelivery) {
    // An application or hotkey that changes again is laid at the frame that changed it.
    std::optional<std::size_t> at;
    // A change is laid at a frame of the same kind whose slot was placed. For an application with
    // a placement of 0 or more, the change's subject must match "application N", counted from 1:
    // placement 0 gives "application 1". Hotkeys match any placed frame. Among matches the
    // earliest element wins.
    if (change.kind == "application" || change.kind == "hotkey") {
      const bool isApplication = change.kind == "application";
      const std::map<int, int>& placed =
          isApplication ? again.applicationsPlaced : again.hotkeysPlaced;
      for (const auto& [element, outcome] : again.elements) {
        if (!outcome.frame || (outcome.frame->kind == device::RecordKind::Application) !=
                                  isApplication) {
          continue;
        }
        auto position = placed.find(outcome.frame->slot);
        const std::string subject =
            isApplication && position != placed.end() && position->second >= 0
                ? "application " + std::to_string(position->second + 1)
                : std::string();
        if (position != placed.end() && (subject.empty() || change.subject == subject)) {
          std::optional<std::size_t> index = indexOf(element);
          if (index && (!at || *index < *at)) at = index;
        }
      }
    }
    // Without a matching frame, the walked component is used, and without that the document
    // element at index 0.
    if (!at) at = component;
    add(at ? *at : 0, nullptr, Severity::Warning, "redelivery",
        "a second delivery of this document changes the device again: " + change.line +
            " (device-management agents deliver files again; write the document so that a "
            "second delivery changes nothing)");
  }
}

void Judge::judgeOverrides() {
  // The values each target received, in the order the device stored them.
  struct Write {
    std::size_t element;
    const ElementSeen::Stored* stored;
  };
  // Writes are grouped by record kind, record number and property, so each group holds every value
  // one target received.
  std::map<std::tuple<int, std::int32_t, std::int32_t>, std::vector<Write>> writes;
  for (const auto& [element, outcome] : seen_.elements) {
    std::optional<std::size_t> index = indexOf(element);
    if (!index) continue;
    for (const ElementSeen::Stored& stored : outcome.stored) {
      writes[{static_cast<int>(stored.target.kind), stored.target.number,
              stored.target.property}]
          .push_back({*index, &stored});
    }
  }
  for (auto& [target, list] : writes) {
    std::sort(list.begin(), list.end(),
              [](const Write& a, const Write& b) { return a.stored->order < b.stored->order; });
    // The write with the highest store order is the one the device keeps; writes made by that same
    // element are not reported.
    const Write& last = list.back();
    for (const Write& write : list) {
      if (write.element == last.element) continue;
      const bool same = write.stored->number == last.stored->number &&
                        write.stored->text == last.stored->text;
      const std::string name = nameOf(write.element);
      add(write.element, nullptr, same ? Severity::Warning : Severity::Error, "overridden",
          quoteUtf8(name) + " is set again by the element at line " +
              std::to_string(lineOf(last.element)) +
              (same ? std::string(", to the same value") : ", and the device keeps that value") +
              ": the device applies both, one after the other");
      // Recorded so that value judging can tell the element already has a finding.
      judged_.push_back(write.element);
    }
  }
}

// ---- texts for messages ----

std::string utf8(const Text& text) { return textToUtf8(text.c_str(), text.size()); }

std::string quote(const Text& text, std::size_t limit) {
  std::string out = "'";
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The limit counts characters, not bytes, and a surrogate pair counts once. With the default
    // of 60, a 61st character is replaced by "..." and the rest is dropped.
    if (shown++ == limit) {
      out += "...";
      break;
    }
    WCHAR c = text[i];
    // C0 controls and DEL through the C1 range all fit in one byte, so two hex digits suffice: a
    // tab becomes \x09.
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

std::string quoteUtf8(const std::string& text, std::size_t limit) {
  return quote(textFromUtf8(text), limit);
}

std::string joinedPath(const std::vector<std::string>& names, const char* top) {
  if (names.empty()) return top;
  std::string text;
  // {"A", "B"} gives "A / B", and a single name is returned as it stands.
  for (const std::string& name : names) text += (text.empty() ? "" : " / ") + name;
  return text;
}

std::string parameterTitle(const SchemaNode& node) {
  // `node.entry` is dereferenced, so the node must have an entry.
  return node.name + " (id " + std::to_string(node.entry->id) + ")";
}
