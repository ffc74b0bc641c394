// What the manager does with a loaded document: finds its CONFIGURATION element and the
// registered components in it, and hands the document to each component's apply entry; and
// for an export, to each registered component's save entry.
#include "manager/document_apply.h"

#include "manager/config_manager.h"
#include "manager/configuration_document.h"
#include "platform/apply_observer.h"

namespace {

const WCHAR* componentLabel(const Component& component) {
  return component.name.empty() ? component.id.c_str() : component.name.c_str();
}

// Calls into a component library. Whatever it throws stays here: it must neither skip the
// report log entry nor leave the manager's export, where its caller cannot catch it.
template <typename Call>
bool callComponent(Call call) {
  try {
    call();
    return true;
  } catch (...) {
    return false;
  }
}

// Loads the component's library, looks up its `kind` ("apply" or "save") entry by the name
// `entryName` and hands it to `call` with a fresh report document, then takes what the
// component reported. Each step that fails is the call's error.
template <typename Entry, typename Call>
void callComponentEntry(const Component& component, const std::string& entryName,
                        const WCHAR* kind, CallReport& report, Call call) {
  HMODULE library = componentLibrary(component);
  if (library == nullptr) {
    report.addError(WSTR("Cannot load the library '%s' of component '%s'"),
                    component.library.c_str(), componentLabel(component));
    return;
  }
  auto entry = componentEntry<Entry>(library, entryName);
  if (entry == nullptr) {
    Text name = textFromUtf8(entryName);
    report.addError(WSTR("The library '%s' of component '%s' has no %s entry '%s'"),
                    component.library.c_str(), componentLabel(component), kind, name.c_str());
    return;
  }
  ComRef<IXMLDOMDocument> reportDocument = report.newReportDocument();
  if (!reportDocument) return;
  if (!callComponent([&] { call(entry, reportDocument.get()); })) {
    report.addError(WSTR("The %s entry of component '%s' ended with an unexpected exception"),
                    kind, componentLabel(component));
  }
  report.collect(reportDocument.get());
}

void applyComponent(const Component& component, IXMLDOMDocument* document, CallReport& report) {
  callComponentEntry<ComponentApplyFn>(
      component, component.applyEntry, WSTR("apply"), report,
      [document](ComponentApplyFn apply, IXMLDOMDocument* reportDocument) {
        apply(document, reportDocument);
      });
}

void tellRefused(device::DocumentRefusal why) {
  if (device::ApplyObserver* observer = device::applyObserver()) {
    observer->documentRefused(why, WSTR(""), 0, 0);
  }
}

}  // namespace

void saveComponent(const Component& component, IXMLDOMDocument* document, CallReport& report) {
  // The empty version label asks for the newest version of the component's schema.
  callComponentEntry<ComponentSaveFn>(
      component, component.saveEntry, WSTR("save"), report,
      [document](ComponentSaveFn save, IXMLDOMDocument* reportDocument) {
        save(document, reportDocument, WSTR(""));
      });
}

bool applyDocument(IXMLDOMDocument* document, const WCHAR* file, CallReport& report) {
  ComRef<IXMLDOMElement> configuration = findConfigurationElement(document);
  if (!configuration) {
    report.addError(WSTR("'%s' has no element with TYPE \"CONFIGURATION\""), file);
    tellRefused(device::DocumentRefusal::NoConfiguration);
    return false;
  }
  std::vector<Component> components =
      componentsInDocument(configuration.get(), registeredComponents());
  if (components.empty()) {
    report.addError(WSTR("'%s' holds no registered component"), file);
    tellRefused(device::DocumentRefusal::NoComponent);
    return false;
  }
  for (const Component& component : components) applyComponent(component, document, report);
  return true;
}
