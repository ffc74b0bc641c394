// The RELAX NG grammar of the component's documents. It follows the tables as Save writes
// them: each entry becomes a PARAM element whose NAME, TYPE and id go together, a section
// holds its own entries (any of them, in any order, as a document may leave some out), the
// lists hold the frames their handlers build, and each frame holds its frame schema.
#include "tools/qrvdevice/admin/schema_grammar.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "plugin/entry/component.h"
#include "plugin/schema/builtin_schema.h"
#include "plugin/settings/frame_tables.h"
#include "plugin/settings/handlers.h"
#include "tools/qrvdevice/admin/text_capacity.h"
#include "tools/qrvdevice/state/schema_view.h"

namespace {

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A piece of the grammar as lines, each with its depth below the piece's own top.
class Pattern {
 public:
  Pattern& line(const std::string& text) {
    lines_.emplace_back(depth_, text);
    return *this;
  }
  Pattern& open(const std::string& tag) {
    line("<" + tag + ">");
    ++depth_;
    return *this;
  }
  Pattern& close(const std::string& name) {
    --depth_;
    return line("</" + name + ">");
  }
  Pattern& add(const Pattern& inner) {
    for (const auto& [depth, text] : inner.lines_) lines_.emplace_back(depth_ + depth, text);
    return *this;
  }
  bool empty() const { return lines_.empty(); }
  std::string text(int depth) const {
    std::string out;
    for (const auto& [inner, text] : lines_)
      out += std::string(2 * static_cast<std::size_t>(depth + inner), ' ') + text + "\n";
    return out;
  }

 private:
  std::vector<std::pair<int, std::string>> lines_;
  int depth_ = 0;
};

// Values are compared as RELAX NG's own string type does: exactly, blanks and letter case
// included, as the device compares them ("0 " is not "0"). Numbers and texts with facets are
// of XML Schema's datatypes.
const char kSchemaDatatypes[] = "http://www.w3.org/2001/XMLSchema-datatypes";

std::string exactValue(const std::string& value) {
  return "<value type=\"string\">" + escaped(value) + "</value>";
}

Pattern fixedAttribute(const std::string& name, const std::string& value) {
  return Pattern().line("<attribute name=\"" + name + "\">" + exactValue(value) + "</attribute>");
}

Pattern attributeOneOf(const std::string& name, const std::vector<std::string>& values) {
  if (values.size() == 1) return fixedAttribute(name, values[0]);
  Pattern pattern;
  pattern.open("attribute name=\"" + name + "\"").open("choice");
  for (const std::string& value : values) pattern.line(exactValue(value));
  return pattern.close("choice").close("attribute");
}

// An attribute of an XML Schema datatype with its facets (name, value), in order.
Pattern dataAttribute(const std::string& name, const std::string& type,
                      const std::vector<std::pair<std::string, std::string>>& facets) {
  Pattern pattern;
  pattern.open("attribute name=\"" + name + "\"");
  const std::string data =
      "data type=\"" + type + "\" datatypeLibrary=\"" + kSchemaDatatypes + "\"";
  if (facets.empty()) return pattern.line("<" + data + "/>").close("attribute");
  pattern.open(data);
  for (const auto& [facet, value] : facets)
    pattern.line("<param name=\"" + facet + "\">" + escaped(value) + "</param>");
  return pattern.close("data").close("attribute");
}

Pattern documentation(const std::string& text) {
  return Pattern().line("<a:documentation>" + escaped(text) + "</a:documentation>");
}

Pattern optional(const Pattern& inner) {
  return Pattern().open("optional").add(inner).close("optional");
}

// VERSION of an element read with record `chosen` of a version table: without VERSION, the
// walk takes record 0, so its VERSION may be left out.
Pattern versionAttribute(const SchemaVersion& chosen, bool isNewest) {
  Pattern version = fixedAttribute("VERSION", SchemaView(chosen).label());
  return isNewest ? optional(version) : version;
}

// Any number of these elements in any order; an element that holds nothing when there are
// none.
Pattern anyOf(const std::vector<std::string>& defines) {
  Pattern pattern;
  if (defines.empty()) return pattern.line("<empty/>");
  pattern.open("zeroOrMore");
  if (defines.size() > 1) pattern.open("choice");
  for (const std::string& define : defines) pattern.line("<ref name=\"" + define + "\"/>");
  if (defines.size() > 1) pattern.close("choice");
  return pattern.close("zeroOrMore");
}

// A define's name from the names of the entries on its path ("Admin.Password").
std::string defineName(const std::vector<std::string>& path) {
  std::string name;
  for (const std::string& part : path) {
    if (!name.empty()) name += '.';
    bool blank = false;
    for (char c : part) {
      const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (keep && blank && !name.empty() && name.back() != '.') name += '_';
      if (keep) name += c;
      blank = !keep;
    }
  }
  if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    name = "_" + name;
  return name;
}

// The grammar's named patterns. One that the component's versions share is written once; one
// that differs between them is named once per version.
class Defines {
 public:
  std::string add(const std::string& name, const Pattern& body, const std::string& qualifier) {
    const std::string text = body.text(2);
    std::string candidate = name;
    for (int attempt = 1;; ++attempt) {
      auto found = std::find_if(defines_.begin(), defines_.end(),
                                [&](const auto& define) { return define.first == candidate; });
      if (found == defines_.end()) {
        defines_.emplace_back(candidate, text);
        return candidate;
      }
      if (found->second == text) return candidate;
      candidate = name + "-" + qualifier + (attempt > 1 ? "-" + std::to_string(attempt) : "");
    }
  }

  // The grammar: `start`, then the defines from the top down, each after the first that
  // refers to it.
  std::string grammar(const Pattern& start) const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Configuration documents of the " +
        escaped(textToUtf8(qrvconfig::kComponentName)) +
        ", generated by qrvdevice schema from the\n"
        "     component's built-in tables. Generate it again rather than editing it. -->\n"
        "<grammar xmlns=\"http://relaxng.org/ns/structure/1.0\"\n"
        "         xmlns:a=\"http://relaxng.org/ns/compatibility/annotations/1.0\">\n"
        "  <start>\n" +
        start.text(2) + "  </start>\n";
    std::set<std::string> written;
    writeReferenced(start.text(0), written, out);
    return out + "</grammar>\n";
  }

 private:
  void writeReferenced(const std::string& body, std::set<std::string>& written,
                       std::string& out) const {
    const std::string marker = "<ref name=\"";
    for (std::size_t at = body.find(marker); at != std::string::npos;
         at = body.find(marker, at + 1)) {
      const std::size_t begin = at + marker.size();
      const std::string name = body.substr(begin, body.find('"', begin) - begin);
      if (!written.insert(name).second) continue;
      for (const auto& [defined, text] : defines_) {
        if (defined != name) continue;
        out += "  <define name=\"" + name + "\">\n" + text + "  </define>\n";
        writeReferenced(text, written, out);
      }
    }
  }

  std::vector<std::pair<std::string, std::string>> defines_;
};

// The patterns of one schema table's entries: `prefix` begins their define names, `qualifier`
// tells them apart from another version's where they differ.
class TableGrammar {
 public:
  TableGrammar(Defines& defines, const SchemaView& view, std::vector<std::string> prefix,
               std::string qualifier)
      : defines_(defines),
        view_(view),
        prefix_(std::move(prefix)),
        qualifier_(std::move(qualifier)) {}

  // The content of the element of entry `parent` (-1: the table's top): its own entries.
  Pattern contentOf(int parent) {
    std::vector<std::string> children;
    for (int child : view_.childrenOf(parent)) children.push_back(entry(view_.node(child)));
    return anyOf(children);
  }

 private:
  std::string entry(const SchemaNode& node) {
    std::vector<std::string> path = prefix_;
    for (const std::string& part : view_.pathOf(node.index)) path.push_back(part);
    path.push_back(node.name);

    std::string about;
    for (std::size_t i = prefix_.size(); i < path.size(); ++i)
      about += (about.empty() ? "" : " / ") + path[i];
    if (node.entry->id != -1) about += ", id " + std::to_string(node.entry->id);
    if (node.hiddenInExports) about += "; left out of exports, applied all the same";

    Pattern element;
    element.open("element name=\"PARAM\"").add(documentation(about));
    element.add(fixedAttribute("NAME", node.name));
    const ParamHandler handler = node.entry->handler;
    if (handler == ApplicationListHandler || handler == HotkeyListHandler) {
      element.add(frameList(node, path));
    } else {
      element.add(fixedAttribute("TYPE", node.type));
      if (node.entry->id != -1) element.add(fixedAttribute("id", std::to_string(node.entry->id)));
      if (handler == nullptr) {
        element.add(contentOf(node.index));
      } else {
        element.add(valueOf(node));
      }
    }
    element.close("element");
    return defines_.add(defineName(path), element, qualifier_);
  }

  // VALUE as the parameter's type takes it, and the stubs the element holds.
  Pattern valueOf(const SchemaNode& node) {
    Pattern pattern;
    const std::string& type = node.type;
    if (type == "CHECK") return pattern.add(attributeOneOf("VALUE", {"0", "1"})).line("<empty/>");
    if (type == "ENUM" || type == "OPTION") return choice(node);
    if (type == "INTEGER") return number(node);
    const std::size_t capacity = textCapacity(node);
    if (type == "STRING") return text(node, capacity);
    // A value of its own kind (the key and its modifiers): text when the handler keeps it in
    // a text field, else a number.
    if (capacity > 0) return text(node, capacity);
    return pattern.add(dataAttribute("VALUE", "int", {})).line("<empty/>");
  }

  // VALUE names the chosen item; the items stand inside the element, each with its code.
  Pattern choice(const SchemaNode& node) {
    std::vector<std::string> names;
    for (const SchemaItem& item : node.items) names.push_back(item.name);
    Pattern items;
    items.open("choice");
    const std::string itemElement = node.type == "ENUM" ? "ENUM" : "ITEM";
    for (const SchemaNode& stub : view_.nodes()) {
      if (!stub.stub || stub.parent != node.index) continue;
      items.open("element name=\"" + itemElement + "\"").add(fixedAttribute("NAME", stub.name));
      for (const auto& [key, value] : stub.attributes) items.add(fixedAttribute(key, value));
      items.line("<empty/>").close("element");
    }
    items.close("choice");
    return Pattern()
        .add(attributeOneOf("VALUE", names))
        .open("oneOrMore")
        .add(items)
        .close("oneOrMore");
  }

  // A whole number within MIN and MAX, and the range stubs as Save writes them.
  Pattern number(const SchemaNode& node) {
    std::vector<std::pair<std::string, std::string>> facets;
    if (node.range.min) facets.emplace_back("minInclusive", std::to_string(*node.range.min));
    if (node.range.max) facets.emplace_back("maxInclusive", std::to_string(*node.range.max));
    Pattern pattern;
    pattern.add(dataAttribute("VALUE", "int", facets));
    Pattern stubs;
    for (const SchemaNode& stub : view_.nodes()) {
      if (!stub.stub || stub.parent != node.index) continue;
      ParsedEntry parsed;
      ParseEntry(*stub.entry, &parsed);
      stubs.add(optional(Pattern()
                             .open("element name=\"" + escaped(utf8Of(parsed.word)) + "\"")
                             .line(exactValue(utf8Of(parsed.rest)))
                             .close("element")));
    }
    if (stubs.empty()) return pattern.line("<empty/>");
    return pattern.open("interleave").add(stubs).close("interleave");
  }

  // A text of at most the field's capacity. An entry with marks (MIMETYPE, STRINGTYPE) is
  // written with all of them and its VALUE in binHex, two hex digits a character; without
  // the marks, VALUE is the text as it stands.
  Pattern text(const SchemaNode& node, std::size_t capacity) {
    std::vector<std::pair<std::string, std::string>> plainFacets;
    std::vector<std::pair<std::string, std::string>> binHexFacets;
    if (capacity > 0) {
      plainFacets.emplace_back("maxLength", std::to_string(capacity - 1));
      binHexFacets.emplace_back("maxLength", std::to_string(2 * (capacity - 1)));
    }
    binHexFacets.emplace_back("pattern", "([0-9a-fA-F]{2})*");
    Pattern plain = dataAttribute("VALUE", "string", plainFacets);
    if (node.attributes.empty()) return plain.line("<empty/>");
    Pattern marked;
    marked.open("group");
    for (const auto& [key, value] : node.attributes) marked.add(fixedAttribute(key, value));
    marked.add(dataAttribute("VALUE", "string", binHexFacets)).close("group");
    return Pattern().open("choice").add(marked).add(plain).close("choice").line("<empty/>");
  }

  // A list: a COMPONENT (as the list's walk writes it) of the frames its handler builds.
  Pattern frameList(const SchemaNode& node, const std::vector<std::string>& path) {
    std::unique_ptr<FrameList<kApplicationCapacity>> applications;
    std::unique_ptr<FrameList<kHotkeyCapacity>> hotkeys;
    SchemaVersion list;
    const SchemaVersion* frameSchema;
    bool namedByTable;
    if (node.entry->handler == ApplicationListHandler) {
      applications = std::make_unique<FrameList<kApplicationCapacity>>();
      BuildApplicationFrames(*applications);
      list = applications->version();
      frameSchema = &ApplicationFrameVersions[0];
      namedByTable = true;
    } else {
      // Every slot of the table holding a key: the frames a device can have. Their names
      // follow each device's keys, so only their ids are taken.
      std::vector<HotkeyEntry> full(kHotkeyCapacity);
      for (HotkeyEntry& hotkey : full) hotkey.keyCode = 1;
      hotkeys = std::make_unique<FrameList<kHotkeyCapacity>>();
      BuildHotkeyFrames(full.data(), *hotkeys);
      list = hotkeys->version();
      frameSchema = &HotkeyFrameVersions[0];
      namedByTable = false;
    }
    std::vector<std::string> framePath = path;
    framePath.push_back("frame");
    const std::string frameDefine = frame(SchemaView(list), *frameSchema, framePath, namedByTable);
    return Pattern()
        .add(fixedAttribute("TYPE", "COMPONENT"))
        .add(fixedAttribute("id", std::to_string(node.entry->id)))
        .add(versionAttribute(list, true))
        .open("zeroOrMore")
        .line("<ref name=\"" + frameDefine + "\"/>")
        .close("zeroOrMore");
  }

  // A frame of a list: its NAME and id as the list's table pairs them (or its id alone, when
  // the name follows the device), and the frame schema's entries inside.
  std::string frame(const SchemaView& list, const SchemaVersion& frameSchema,
                    const std::vector<std::string>& path, bool namedByTable) {
    const std::vector<int> frames = list.childrenOf(-1);
    const SchemaNode& first = list.node(frames.front());
    const SchemaNode& last = list.node(frames.back());
    const std::string ids =
        "ids " + std::to_string(first.entry->id) + " to " + std::to_string(last.entry->id);
    Pattern element;
    element.open("element name=\"PARAM\"")
        .add(documentation(namedByTable ? first.name + " to " + last.name + ", " + ids
                                        : "one frame a slot, named after its key: " + ids));
    std::vector<std::string> idTexts;
    std::set<std::string> types;
    for (int index : frames) {
      idTexts.push_back(std::to_string(list.node(index).entry->id));
      types.insert(list.node(index).type);
    }
    if (namedByTable) {
      element.open("choice");
      for (int index : frames) {
        element.open("group")
            .add(fixedAttribute("NAME", list.node(index).name))
            .add(fixedAttribute("id", std::to_string(list.node(index).entry->id)))
            .close("group");
      }
      element.close("choice");
    } else {
      element.line("<attribute name=\"NAME\"/>").add(attributeOneOf("id", idTexts));
    }
    element.add(attributeOneOf("TYPE", std::vector<std::string>(types.begin(), types.end())));
    element.add(versionAttribute(frameSchema, true));
    SchemaView frameView(frameSchema);
    element.add(TableGrammar(defines_, frameView, path, qualifier_).contentOf(-1));
    element.close("element");
    return defines_.add(defineName(path), element, qualifier_);
  }

  Defines& defines_;
  const SchemaView& view_;
  std::vector<std::string> prefix_;
  std::string qualifier_;
};

}  // namespace

std::string relaxNgGrammar(const SchemaVersion* versions, std::size_t count,
                           const SchemaVersion* only) {
  Defines defines;
  Pattern components;
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (only != nullptr && only != &versions[i]) continue;
    SchemaView view(versions[i]);
    const std::string name = textToUtf8(qrvconfig::kComponentName);
    Pattern component;
    component.open("element name=\"PARAM\"")
        .add(documentation(name + ", version " + view.label()))
        .add(fixedAttribute("NAME", name))
        .add(fixedAttribute("TYPE", "COMPONENT"))
        .add(fixedAttribute("id", std::to_string(qrvconfig::kComponentId)))
        .add(versionAttribute(versions[i], i == 0))
        .add(TableGrammar(defines, view, {}, view.label()).contentOf(-1))
        .close("element");
    components.line("<ref name=\"" +
                    defines.add("component-" + view.label(), component, view.label()) + "\"/>");
    ++written;
  }
  Pattern start;
  start.open("element name=\"PARAM\"")
      .add(documentation("The configuration document: its CONFIGURATION element holds the "
                         "component."))
      .add(optional(Pattern().line("<attribute name=\"NAME\"/>")))
      .add(fixedAttribute("TYPE", "CONFIGURATION"));
  if (written > 1) start.open("choice");
  start.add(components);
  if (written > 1) start.close("choice");
  start.close("element");
  return defines.grammar(start);
}
