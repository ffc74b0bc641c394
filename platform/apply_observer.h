// The observer of an apply: what the device's own code does with each element of a
// configuration document, told as it happens to an observer in the same process. The manager's
// document reading and component search, the plug-in's walk, its value reads and handlers, and
// the settings store's load and commit tell it; a device sets none, so each place costs one
// test of a null pointer. A tool that must say what a document does learns it here, from the
// device's code, never from a copy of its rules. The pointer lives in the platform because the
// platform is the one library that every module of a process shares.
#pragma once

#include "platform/text.h"
#include "platform/xmldom.h"

#include <cstdint>

namespace device {

// Why the manager applies nothing of a document.
enum class DocumentRefusal {
  TooLarge,         // larger than a configuration document may be
  Unreadable,       // the file cannot be read or parsed
  NoConfiguration,  // no top-level element has TYPE "CONFIGURATION"
  NoComponent,      // the CONFIGURATION element holds no registered component
};

// Why an element is passed over.
enum class PassOver {
  // By the manager's component search: the element and everything inside it.
  OutsideConfiguration,  // neither the CONFIGURATION element nor inside it
  BesideComponent,       // below CONFIGURATION, in no component
  OtherComponent,        // the element of a component that is not registered, never entered
  SecondCopy,            // a registered component that an earlier element already is
  // By the plug-in's walk: the element's own id and value. What lies inside it is walked, or
  // not, on its own (entered() says which).
  NoId,     // it has no id (a section needs none)
  NoEntry,  // no entry of the table being walked has its id
  Gated,    // the switch that lets a document change the device is off
};

// Why the device refused an element with a warning; the plug-in's exceptions carry one.
enum class Refusal {
  NodeType,     // no TYPE, or one the device does not know
  NoValue,      // no VALUE
  WrongType,    // a value asked of an element whose TYPE cannot give it
  NotFound,     // a child that the element names is not there (an item, a component)
  NoItemValue,  // the chosen item carries no VALUE
  BinHex,       // VALUE is not binHex
  NotStored,    // read, but the device does not store such a value (its text or length)
  Encoding,     // a text that binHex cannot carry
  Structure,    // the document or the tables do not have the shape the walk needs
};

// Where a stored value went. `number` is the setting's number, the error page's index or the
// record's slot; `property` the property id within an application or hotkey record, else -1.
enum class StoreKind { Setting, ViewSetting, Password, SelectorSwitch, ErrorPage, Application, Hotkey };
struct StoreTarget {
  StoreKind kind;
  std::int32_t number = -1;
  std::int32_t property = -1;
};

enum class RecordKind { Application, Hotkey };

class ApplyObserver {
 public:
  virtual ~ApplyObserver() = default;

  // ---- the manager ----
  // Nothing of the document is applied. For an unreadable one, `line` and `column` say where
  // reading stopped (0 when unknown).
  virtual void documentRefused(DocumentRefusal /*why*/, const WCHAR* /*reason*/, long /*line*/,
                               long /*column*/) {}
  // The element that the manager hands to its component library.
  virtual void componentChosen(IXMLDOMElement* /*element*/) {}
  virtual void passedOver(IXMLDOMElement* /*element*/, PassOver /*why*/) {}

  // ---- the plug-in's walk ----
  // The version of its table that a component, list or frame is read with: `label` as written
  // (null: none), `found` whether a version has it (else the newest is used).
  virtual void versionChosen(IXMLDOMElement* /*element*/, const WCHAR* /*label*/, bool /*found*/) {}
  // The walk reads the element children of this element.
  virtual void entered(IXMLDOMElement* /*element*/) {}
  // The element's id is that of this entry of the table being walked (its type string);
  // `handled`: the entry has a handler, which is called next.
  virtual void matched(IXMLDOMElement* /*element*/, std::int32_t /*id*/,
                       const WCHAR* /*entryText*/, bool /*handled*/) {}
  // A frame addresses this slot of its list's records; `occupied`: the record held one before.
  virtual void frameSlot(IXMLDOMElement* /*element*/, RecordKind /*kind*/, int /*slot*/,
                         bool /*occupied*/) {}
  // A value as the element writes it (VALUE) and as the device takes it: the number after its
  // 32 bits wrapped, the switch, the chosen item's code; the text decoded.
  virtual void numberRead(IXMLDOMElement* /*element*/, const WCHAR* /*written*/,
                          std::int32_t /*taken*/) {}
  virtual void textRead(IXMLDOMElement* /*element*/, const WCHAR* /*written*/,
                        const WCHAR* /*taken*/) {}
  // What the element's handler stored, and where: a number, or a text as its field keeps it.
  virtual void stored(IXMLDOMElement* /*element*/, const StoreTarget& /*target*/,
                      std::int32_t /*number*/, const WCHAR* /*text*/) {}
  // The device refused the element with this warning; a null element is the walk as a whole.
  virtual void refused(IXMLDOMElement* /*element*/, Refusal /*why*/, const WCHAR* /*message*/) {}

  // ---- the settings store ----
  // A device without error pages got its default ones before the walk.
  virtual void errorPagesInstalled() {}
  // The load put stored hotkey record `record` on built-in slot `slot`, merged with its key.
  virtual void hotkeyMerged(int /*record*/, int /*slot*/) {}
  // After the frames: a hotkey moved onto the key that `otherSlot` holds was moved back (a
  // built-in key keeps one hotkey), or kept beside it.
  virtual void hotkeyMoveTakenBack(int /*slot*/, int /*otherSlot*/) {}
  virtual void hotkeyShared(int /*slot*/, int /*otherSlot*/) {}
  // At the commit: the record of `slot` is stored at `position`, or dropped (-1: an application
  // without a title, a hotkey without a key).
  virtual void recordPlaced(RecordKind /*kind*/, int /*slot*/, int /*position*/) {}
  // At the commit: the hotkey of `slot` gets the action of launching the configuration utility
  // back, since no hotkey of the document took it.
  virtual void hotkeyActionRestored(int /*slot*/) {}
};

// The observer of this process; null unless a tool set one.
ApplyObserver* applyObserver();

// Sets an observer for as long as the scope lives, and puts the one before it back when it
// ends, however it ends.
class ObserverScope {
 public:
  explicit ObserverScope(ApplyObserver* observer);
  ~ObserverScope();
  ObserverScope(const ObserverScope&) = delete;
  ObserverScope& operator=(const ObserverScope&) = delete;

 private:
  ApplyObserver* previous_;
};

}  // namespace device
