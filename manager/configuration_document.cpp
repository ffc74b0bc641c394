// Reading, searching and writing configuration documents through the platform DOM.
#include "manager/configuration_document.h"

#include "platform/apply_observer.h"
#include "platform/files.h"

namespace {

// Parser reasons often end in a line break; the report wants one line.
Text trimmed(Text text) {
  // Strips trailing line breaks, spaces, tabs and periods one at a time until another character
  // ends the text, so "Invalid at the top level.\r\n" becomes "Invalid at the top level". A text
  // made only of such characters becomes empty, and the loader then uses its own reason instead.
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ' ||
                           text.back() == u'\t' || text.back() == u'.')) {
    text.pop_back();
  }
  return text;
}

// A linear search by exact id. The pointer it returns points into `registered`, so it is valid
// only while that vector is left unchanged.
const Component* registeredById(const std::vector<Component>& registered, const Text& id) {
  for (const Component& component : registered) {
    if (component.id == id) return &component;
  }
  return nullptr;
}

// The TYPE value is compared without regard to letter case. An element without TYPE is not a
// component.
bool isComponent(IXMLDOMElement* element) {
  Text type;
  return readAttribute(element, WSTR("TYPE"), type) &&
         textCompareNoCase(type.c_str(), WSTR("COMPONENT")) == 0;
}

void tellPassedOver(IXMLDOMElement* element, device::PassOver why) {
  if (device::ApplyObserver* observer = device::applyObserver()) observer->passedOver(element, why);
}

// Collects the registered components below `parent`, depth first; true when any lies below it.
// An element that holds none is passed over with everything inside it.
bool collectComponents(IXMLDOMNode* parent, const std::vector<Component>& registered,
                       std::vector<Component>& found, int depth) {
  // Depth starts at 1 for the CONFIGURATION element's children. A subtree at kXmlMaxDepth is not
  // searched and counts as holding nothing, so its parent reports it as BesideComponent.
  if (depth >= kXmlMaxDepth) return false;
  bool any = false;
  ComRef<IXMLDOMNode> child;
  // A parent whose first child cannot be had, such as a parent with no children, holds no
  // component.
  if (parent->get_firstChild(child.out()) != S_OK) return false;
  while (child) {
    ComRef<IXMLDOMElement> element = asElement(child.get());
    Text id;
    const Component* component = nullptr;
    // Text, comments and other non-element children match nothing and are reported to no one. An
    // element without an id falls through to the component test and then to the descent below.
    if (element && readAttribute(element.get(), WSTR("id"), id)) {
      component = registeredById(registered, id);
    }
    if (component != nullptr) {
      any = true;
      // A registered id seen a second time keeps only its first element. Later copies are reported
      // as SecondCopy and add nothing to `found`.
      const bool first = registeredById(found, id) == nullptr;
      if (first) found.push_back(*component);
      if (device::ApplyObserver* observer = device::applyObserver()) {
        if (first) {
          observer->componentChosen(element.get());
        } else {
          observer->passedOver(element.get(), device::PassOver::SecondCopy);
        }
      }
    } else if (element && isComponent(element.get())) {
      // What lies inside another component is that component's own.
      tellPassedOver(element.get(), device::PassOver::OtherComponent);
    } else if (element) {
      // An ordinary element is entered. It is reported as passed over only when nothing below it
      // is registered, so a wrapper around a component is not reported.
      if (collectComponents(child.get(), registered, found, depth + 1)) {
        any = true;
      } else {
        tellPassedOver(element.get(), device::PassOver::BesideComponent);
      }
    }
    ComRef<IXMLDOMNode> next;
    // The walk ends on the last sibling, or on a step that fails.
    if (child->get_nextSibling(next.out()) != S_OK) break;
    child = std::move(next);
  }
  return any;
}

void tellRefused(device::DocumentRefusal why, const Text& reason, long line, long column) {
  if (device::ApplyObserver* observer = device::applyObserver()) {
    observer->documentRefused(why, reason.c_str(), line, column);
  }
}

}  // namespace

ComRef<IXMLDOMDocument> loadConfigurationFile(const WCHAR* path, CallReport& report) {
  WIN32_FILE_ATTRIBUTE_DATA file;
  // The size is checked only when the file's attributes can be read; otherwise the load below
  // reports the problem. The two 32-bit halves are joined, so high 1 and low 0 give 4294967296
  // bytes.
  if (GetFileAttributesExW(path, GetFileExInfoStandard, &file) &&
      ((static_cast<std::uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow) >
          kMaxConfigurationFileBytes) {
    report.addError(WSTR("Cannot load '%s': the file is larger than the %u bytes (1 MiB) a "
                         "configuration document may have"),
                    path, static_cast<std::uint32_t>(kMaxConfigurationFileBytes));
    tellRefused(device::DocumentRefusal::TooLarge, Text(), 0, 0);
    return ComRef<IXMLDOMDocument>();
  }
  ComRef<IXMLDOMDocument> document;
  if (FAILED(CreateXmlDocument(document.out())) || !document) {
    report.addError(WSTR("Cannot load '%s': no XML document can be created"), path);
    return ComRef<IXMLDOMDocument>();
  }
  // The load is synchronous, so its outcome is known as soon as load returns.
  document->put_async(VARIANT_FALSE);
  // A path that cannot be copied leaves no source, which load reports as such.
  Variant source;
  source.setString(path);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  HRESULT hr = document->load(source.get(), &loaded);
  // A load succeeds only when both the HRESULT succeeds and the loaded flag is true.
  if (SUCCEEDED(hr) && loaded == VARIANT_TRUE) return document;

  Text reason;
  long line = 0, column = 0;
  ComRef<IXMLDOMParseError> error;
  if (SUCCEEDED(document->get_parseError(error.out())) && error) {
    BString text;
    if (SUCCEEDED(error->get_reason(text.out()))) reason = trimmed(text.text());
    // A line or column that cannot be read stays 0. A line of 0 leaves the line out of the
    // message.
    if (FAILED(error->get_line(&line))) line = 0;
    if (FAILED(error->get_linepos(&column))) column = 0;
  }
  if (reason.empty()) reason = WSTR("the file cannot be read");
  tellRefused(device::DocumentRefusal::Unreadable, reason, line, column);
  if (line > 0) {
    report.addError(WSTR("Cannot load '%s': %s (line %i)"), path, reason.c_str(),
                    static_cast<int>(line));
  } else {
    report.addError(WSTR("Cannot load '%s': %s"), path, reason.c_str());
  }
  return ComRef<IXMLDOMDocument>();
}

// Only the document's top-level children are searched. The first element whose TYPE is
// CONFIGURATION, in any letter case, wins. Elements before it are reported as
// OutsideConfiguration, and those after it are not reported.
ComRef<IXMLDOMElement> findConfigurationElement(IXMLDOMDocument* document) {
  ComRef<IXMLDOMNode> child;
  if (document == nullptr || document->get_firstChild(child.out()) != S_OK) {
    return ComRef<IXMLDOMElement>();
  }
  while (child) {
    ComRef<IXMLDOMElement> element = asElement(child.get());
    Text type;
    if (element && readAttribute(element.get(), WSTR("TYPE"), type) &&
        textCompareNoCase(type.c_str(), WSTR("CONFIGURATION")) == 0) {
      return element;
    }
    if (element) tellPassedOver(element.get(), device::PassOver::OutsideConfiguration);
    ComRef<IXMLDOMNode> next;
    if (child->get_nextSibling(next.out()) != S_OK) break;
    child = std::move(next);
  }
  return ComRef<IXMLDOMElement>();
}

std::vector<Component> componentsInDocument(IXMLDOMElement* configuration,
                                            const std::vector<Component>& registered) {
  std::vector<Component> found;
  // The search starts at depth 1, so kXmlMaxDepth also counts the level of the CONFIGURATION
  // element's children.
  if (configuration != nullptr) collectComponents(configuration, registered, found, 1);
  return found;
}

ComRef<IXMLDOMDocument> newExportDocument(CallReport& report) {
  ComRef<IXMLDOMDocument> document;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // The export starts from a single empty CONFIGURATION element, and that document is then handed
  // to each component's save entry.
  BString xml(WSTR("<PARAM NAME=\"Device Configuration\" TYPE=\"CONFIGURATION\"/>"));
  if (FAILED(CreateXmlDocument(document.out())) || !document ||
      FAILED(document->loadXML(xml.get(), &loaded)) || loaded != VARIANT_TRUE) {
    report.addError(WSTR("Cannot create the configuration document"));
    return ComRef<IXMLDOMDocument>();
  }
  return document;
}
