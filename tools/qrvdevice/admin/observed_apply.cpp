// The device's own apply of a document, watched: an observer that writes down what the
// device's code tells it, and the device call that runs the manager's document logic with it.
#include "tools/qrvdevice/admin/observed_apply.h"

#include "manager/call_report.h"
#include "manager/configuration_document.h"
#include "manager/document_apply.h"
#include "platform/device.h"

namespace {

// Writes each callback of the device's apply into the ObservedApply it was given. Element records
// are keyed by the element's pointer. With Watch::Outcomes, the value callbacks (numberRead,
// textRead, stored) return at once and leave no record.
class Recorder : public device::ApplyObserver {
 public:
  Recorder(ObservedApply& seen, Watch watch) : seen_(seen), values_(watch == Watch::Values) {}

  void documentRefused(device::DocumentRefusal why, const WCHAR* reason, long line,
                       long column) override {
    // A null reason becomes an empty text. A later refusal of the document overwrites an earlier
    // one.
    seen_.documentRefused = ObservedApply::DocumentRefused{why, Text(reason ? reason : WSTR("")),
                                                           line, column};
  }
  void componentChosen(IXMLDOMElement* element) override { at(element).chosen = true; }
  void passedOver(IXMLDOMElement* element, device::PassOver why) override {
    ElementSeen& e = at(element);
    e.passedOver = why;
    // Only the NoId and NoEntry reasons count as reached; any other reason leaves `reached` as it
    // was.
    if (why == device::PassOver::NoId || why == device::PassOver::NoEntry) e.reached = true;
  }
  void versionChosen(IXMLDOMElement* element, const WCHAR* label, bool found) override {
    ElementSeen::Version version{std::nullopt, found};
    if (label != nullptr) version.label = Text(label);
    at(element).version = version;
  }
  void entered(IXMLDOMElement* element) override {
    // Only the first element entered is kept as the walked component; later entries leave it
    // unchanged.
    if (seen_.walkedComponent == nullptr) seen_.walkedComponent = element;
    at(element).entered = true;
  }
  void matched(IXMLDOMElement* element, std::int32_t id, const WCHAR* entryText,
               bool handled) override {
    ElementSeen& e = at(element);
    e.reached = true;
    // Keeps both the entry's address, for identity comparisons, and a copy of its text.
    e.matched = ElementSeen::Match{id, entryText, Text(entryText), handled};
  }
  void frameSlot(IXMLDOMElement* element, device::RecordKind kind, int slot,
                 bool occupied) override {
    at(element).frame = ElementSeen::Frame{kind, slot, occupied};
  }
  void numberRead(IXMLDOMElement* element, const WCHAR* written, std::int32_t taken) override {
    if (!values_) return;
    // Each read overwrites the one before, so only the last value read stays. A number read
    // carries an empty text, and a text read carries no number.
    at(element).read = ElementSeen::Read{Text(written ? written : WSTR("")), taken, Text()};
  }
  void textRead(IXMLDOMElement* element, const WCHAR* written, const WCHAR* taken) override {
    if (!values_) return;
    at(element).read = ElementSeen::Read{Text(written ? written : WSTR("")), std::nullopt,
                                         Text(taken ? taken : WSTR(""))};
  }
  void stored(IXMLDOMElement* element, const device::StoreTarget& target, std::int32_t number,
              const WCHAR* text) override {
    if (!values_) return;
    // order_ counts across every element of this recorder, so stored values can be put back in
    // apply order. It starts at 0 for each Recorder, that is, for each call.
    ElementSeen::Stored stored{target, number, std::nullopt, order_++};
    if (text != nullptr) stored.text = Text(text);
    at(element).stored.push_back(stored);
  }
  void refused(IXMLDOMElement* element, device::Refusal why, const WCHAR* message) override {
    ElementSeen::Refused refusal{why, Text(message ? message : WSTR(""))};
    // A null element stands for the walk as a whole; such refusals go to walkRefusals and mark no
    // element.
    if (element == nullptr) {
      seen_.walkRefusals.push_back(refusal);
    } else {
      ElementSeen& e = at(element);
      e.reached = true;
      e.refused.push_back(refusal);
    }
  }
  void errorPagesInstalled() override { seen_.errorPagesInstalled = true; }
  void hotkeyMerged(int record, int slot) override { seen_.hotkeysMerged.emplace_back(record, slot); }
  void hotkeyMoveTakenBack(int slot, int otherSlot) override {
    seen_.hotkeyMovesTakenBack.emplace_back(slot, otherSlot);
  }
  void hotkeyShared(int slot, int otherSlot) override {
    seen_.hotkeysShared.emplace_back(slot, otherSlot);
  }
  // Any kind other than Application counts as a hotkey. A later placement of the same slot
  // overwrites the earlier position.
  void recordPlaced(device::RecordKind kind, int slot, int position) override {
    (kind == device::RecordKind::Application ? seen_.applicationsPlaced
                                             : seen_.hotkeysPlaced)[slot] = position;
  }
  void hotkeyActionRestored(int slot) override { seen_.hotkeyActionsRestored.push_back(slot); }

 private:
  // operator[] creates an empty record at the first callback for an element, so find() returns a
  // record for every element the device told anything of.
  ElementSeen& at(IXMLDOMElement* element) { return seen_.elements[element]; }

  ObservedApply& seen_;
  const bool values_;
  std::size_t order_ = 0;
};

}  // namespace

// The returned pointer points into `elements`.
const ElementSeen* ObservedApply::find(IXMLDOMElement* element) const {
  auto found = elements.find(element);
  return found == elements.end() ? nullptr : &found->second;
}

// Watches only outcomes, because loading has no values to record. Errors and warnings are assigned
// here, so they replace whatever `seen` held, and applyWatched then appends to them.
ComRef<IXMLDOMDocument> loadWatched(const WCHAR* devicePath, ObservedApply& seen) {
  Recorder recorder(seen, Watch::Outcomes);
  device::ObserverScope watching(&recorder);
  CallReport report("applyConfiguration", devicePath);
  ComRef<IXMLDOMDocument> document = loadConfigurationFile(devicePath, report);
  seen.errors = report.errors();
  seen.warnings = report.warnings();
  return document;
}

device::Result applyWatched(IXMLDOMDocument* document, const WCHAR* file, ObservedApply& seen,
                            Watch watch) {
  CallReport report("applyConfiguration", file);
  {
    // When the lock is not held, the call returns before any observer is installed, and `seen` is
    // left unchanged.
    device::Lock lock;
    if (!lock.held()) return device::Result::failure(lock.status().problem());
    // The scope and the recorder are destroyed in reverse order before the lock, so the observer
    // is removed before the writes are committed.
    Recorder recorder(seen, watch);
    device::ObserverScope watching(&recorder);
    applyDocument(document, file, report);
  }
  // The call's writes were committed as the lock was let go.
  device::Result stored = device::registryStatus();
  // Messages are appended even when storing failed, so the report's findings stay visible next to
  // the failure.
  seen.errors.insert(seen.errors.end(), report.errors().begin(), report.errors().end());
  seen.warnings.insert(seen.warnings.end(), report.warnings().begin(), report.warnings().end());
  return stored;
}
