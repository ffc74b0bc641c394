// The device's own apply of a document, run in this process and watched element by element:
// the manager's document logic (its reading, its component search) and the registered plug-in
// with its settings library, on the device the process points at, as one device call. What it
// did is what the device's code told its observer, nothing the tool worked out itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/apply_observer.h"
#include "platform/com_ref.h"
#include "platform/result.h"

// What the device did with one element.
struct ElementSeen {
  bool chosen = false;                       // the manager's component
  std::optional<device::PassOver> passedOver;
  bool entered = false;                      // the walk read its children
  bool reached = false;                      // the walk looked at the element itself
  struct Match {
    std::int32_t id;
    const WCHAR* entryAddress;  // the entry's text in its table (compare, never read)
    Text entryText;
    bool handled;
  };
  std::optional<Match> matched;
  struct Version {
    std::optional<Text> label;
    bool found;
  };
  std::optional<Version> version;
  struct Frame {
    device::RecordKind kind;
    int slot;
    bool occupied;
  };
  std::optional<Frame> frame;
  struct Read {
    Text written;
    std::optional<std::int32_t> number;  // a number read; else a text
    Text text;
  };
  std::optional<Read> read;  // the last value read
  struct Stored {
    device::StoreTarget target;
    std::int32_t number;
    std::optional<Text> text;
    std::size_t order;  // among all values stored by the apply
  };
  std::vector<Stored> stored;
  struct Refused {
    device::Refusal why;
    Text message;
  };
  std::vector<Refused> refused;
};

struct ObservedApply {
  struct DocumentRefused {
    device::DocumentRefusal why;
    Text reason;
    long line = 0, column = 0;
  };
  std::optional<DocumentRefused> documentRefused;
  std::unordered_map<IXMLDOMElement*, ElementSeen> elements;
  IXMLDOMElement* walkedComponent = nullptr;  // the element the plug-in walked
  std::vector<ElementSeen::Refused> walkRefusals;  // warnings of the walk as a whole

  // The settings store.
  bool errorPagesInstalled = false;
  std::vector<std::pair<int, int>> hotkeysMerged;  // stored record, built-in slot
  std::vector<std::pair<int, int>> hotkeyMovesTakenBack, hotkeysShared;  // slot, other slot
  std::map<int, int> applicationsPlaced, hotkeysPlaced;  // slot -> position, -1: dropped
  std::vector<int> hotkeyActionsRestored;                 // slots

  // The call's report, as the manager collects it.
  std::vector<std::string> errors, warnings;

  // The element's record; null when the device told nothing of it.
  const ElementSeen* find(IXMLDOMElement* element) const;
};

// Loads the file at `devicePath` as the manager does: its size limit, its parser. Empty when
// the manager refuses it; `seen.documentRefused` and `seen.errors` then say why.
ComRef<IXMLDOMDocument> loadWatched(const WCHAR* devicePath, ObservedApply& seen);

// How much of what the device did is written down: every value read and stored, or only what
// became of each element (chosen, passed over, matched, refused, the frames and the commit).
enum class Watch { Values, Outcomes };

// Applies `document` (read from `file`, which messages name) on the device the process points
// at, as one device call that lands whole, and tells what the device did. The document is only
// read: it can be applied again, to this device or another. A failure when the device cannot
// be locked or its registry cannot be stored.
device::Result applyWatched(IXMLDOMDocument* document, const WCHAR* file, ObservedApply& seen,
                            Watch watch = Watch::Values);
