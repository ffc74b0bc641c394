// A fleet of devices and what one document does on each: states read from a folder, the
// document read once, and the device's own apply run on one scratch device per device in turn.
#include "tools/qrvdevice/admin/fleet.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "hzkcore/document_ids.h"
#include "plugin/node/document_vocabulary.h"
#include "plugin/settings/hotkey_names.h"
#include "tools/qrvdevice/admin/deliveries.h"
#include "tools/qrvdevice/admin/document_elements.h"
#include "tools/qrvdevice/admin/observed_apply.h"
#include "tools/qrvdevice/admin/scratch_device.h"
#include "tools/qrvdevice/admin/source_positions.h"
#include "tools/qrvdevice/emulator/commands.h"
#include "tools/qrvdevice/state/loaded_hotkeys.h"
#include "tools/qrvdevice/state/schema_view.h"
#include "tools/qrvdevice/state/state_json.h"

namespace fs = std::filesystem;

namespace {

// The place on a scratch device where each document or export is put before the device loads it.
const Text kDocumentPath = WSTR("\\Temp\\fleet-document.xml");

// The state a device's export stands for: the export applied to a new device. What an export
// does not carry is a new device's.
device::Result stateOfExport(const std::string& bytes, LoadableState& state, std::string& note) {
  // A fresh scratch device in the default state applies the export, and what it holds afterwards
  // is read back as the state.
  ScratchDevice scratch;
  if (device::Result made = scratch.create(defaultLoadableState()); !made) return made;
  if (device::Result placed = scratch.place(kDocumentPath, bytes); !placed) return placed;
  ObservedApply seen;
  ComRef<IXMLDOMDocument> document = loadWatched(kDocumentPath.c_str(), seen);
  // A document that does not load is not applied; the refusal or the errors seen while loading
  // then fail the whole read below.
  if (document) {
    if (device::Result applied = applyWatched(document.get(), kDocumentPath.c_str(), seen);
        !applied) {
      return applied;
    }
  }
  // Any load or apply error, or a refused document, rejects the file; the message carries only the
  // first error.
  if (seen.documentRefused || !seen.errors.empty()) {
    return device::Result::failure(
        "neither a state file nor an export a device can apply" +
        (seen.errors.empty() ? std::string() : " (" + seen.errors.front() + ")"));
  }
  DeviceState applied;
  if (device::Result read = readDeviceState(applied); !read) return read;
  state = applied;
  // Counts the elements passed over for having no entry, so the note can say how many of the
  // export's settings are not in the state.
  std::size_t lost = 0;
  for (const auto& [element, outcome] : seen.elements) {
    if (outcome.passedOver == device::PassOver::NoEntry) ++lost;
  }
  note = "an export carries no windows, package root, filter switch or hotkey data: this "
         "device has a new device's";
  if (lost > 0) {
    note += "; " + std::to_string(lost) +
            " element(s) of the export (hotkeys beyond a new device's keys among them) do not "
            "apply to a new device and are not in its state";
  }
  return device::Result();
}

// "lab-07.json" gives "lab-07", the name a device goes by in plans and findings.
std::string stem(const std::string& name) { return fs::path(name).stem().string(); }

// What an element does on one device, in a few words; empty for an element whose effect is
// no concern of the fleet (the same on every device by the document alone).
std::string effectOf(const DocumentElements& elements, std::size_t index, const ElementSeen& seen,
                     const ObservedApply& run, const HotkeyEntry* hotkeys, int occupied) {
  // A hotkey frame names the key in its slot of the device's loaded table. A slot at or past
  // `occupied` changes nothing: with 3 occupied, slot 3 gives "changes no hotkey".
  if (seen.frame) {
    const int slot = seen.frame->slot;
    if (seen.frame->kind == device::RecordKind::Hotkey) {
      if (slot >= occupied) return "changes no hotkey";
      return "changes " + textToUtf8(HotkeyKeyName(hotkeys[slot].keyCode, hotkeys[slot].modifiers));
    }
    // An application frame placed at a non-negative position is named from one, so position 0
    // gives "becomes application 1". Otherwise it removes the slot's application when the slot was
    // occupied, and adds nothing when it was not.
    auto placed = run.applicationsPlaced.find(slot);
    if (placed != run.applicationsPlaced.end() && placed->second >= 0) {
      return "becomes application " + std::to_string(placed->second + 1);
    }
    return seen.frame->occupied ? "removes application " + std::to_string(slot + 1)
                                : "adds nothing";
  }
  // This is tested before the matched entry, since an element with no entry has no handled match
  // to test.
  if (seen.passedOver == device::PassOver::NoEntry) {
    std::optional<Text> id = elements.attribute(index, vocabulary::kId);
    return "is passed over" + std::string(id ? " (no entry for id " + textToUtf8(id->c_str()) + ")"
                                              : "");
  }
  // An element with no handled match gives no text, so it never counts as acting differently. A
  // gated element is named before a refused one.
  if (!seen.matched || !seen.matched->handled) return std::string();
  if (seen.passedOver == device::PassOver::Gated) return "is passed over (Enable QRV is off)";
  if (!seen.refused.empty()) return "is refused";
  return "is applied";
}

// "hotkey frame 62002", "application frame 62104", "Taskbar Enabled (id 61003)".
std::string labelOf(const DocumentElements& elements, std::size_t index, const ElementSeen& seen) {
  // Frames are called by their id alone; other elements use their name attribute, or "element",
  // followed by the id in parentheses when they have one.
  std::optional<Text> id = elements.attribute(index, vocabulary::kId);
  const std::string idText = id ? textToUtf8(id->c_str()) : std::string();
  if (seen.frame) {
    return std::string(seen.frame->kind == device::RecordKind::Hotkey ? "hotkey frame "
                                                                      : "application frame ") +
           idText;
  }
  std::optional<Text> name = elements.attribute(index, vocabulary::kName);
  return (name ? textToUtf8(name->c_str()) : std::string("element")) +
         (idText.empty() ? std::string() : " (id " + idText + ")");
}

}  // namespace

device::Result fleetFolder(const std::string& path) {
  std::error_code error;
  // An error from is_directory counts as no folder.
  if (fs::is_directory(path, error)) return device::Result();
  return device::Result::failure("--fleet takes a folder of device files; " + path + " is none");
}

device::Result readFleet(const std::string& folder, std::vector<FleetDevice>& out) {
  std::error_code error;
  std::vector<fs::path> files;
  // Every regular file counts, whatever its extension, in path order; an iteration error is
  // reported after the loop.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  }
  if (error) return device::Result::failure("cannot read " + folder + ": " + error.message());
  std::sort(files.begin(), files.end());
  if (files.empty()) return device::Result::failure(folder + " holds no device files");
  for (const fs::path& file : files) {
    std::string bytes;
    if (!readWholeFile(file.string(), bytes)) {
      return device::Result::failure("cannot read " + file.string());
    }
    FleetDevice device;
    // Only the file's name, without its folder.
    device.name = file.filename().string();
    // The first non-whitespace character picks the reading: "{" means a JSON state, and anything
    // else, including an empty or whitespace-only file, is tried as an export.
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && bytes[first] == '{') {
      if (device::Result read = stateFromJson(bytes, device.state); !read) {
        return device::Result::failure(file.string() + ": " + read.problem());
      }
    } else if (device::Result read = stateOfExport(bytes, device.state, device.note); !read) {
      return device::Result::failure(file.string() + ": " + read.problem());
    }
    out.push_back(std::move(device));
  }
  return device::Result();
}

device::Result planFleet(const std::string& bytes, const std::vector<FleetDevice>& fleet,
                         const std::function<void(const DevicePlan&)>& onDevice,
                         std::vector<FleetDifference>& differences) {
  // The document is loaded once, on a default device. `loading` holds what loading saw and seeds
  // each device's first delivery. Elements and positions both count in document order, so an
  // element's index also finds its source line.
  ScratchDevice scratch;
  if (device::Result made = scratch.create(defaultLoadableState()); !made) return made;
  if (device::Result placed = scratch.place(kDocumentPath, bytes); !placed) return placed;
  ObservedApply loading;
  ComRef<IXMLDOMDocument> document = loadWatched(kDocumentPath.c_str(), loading);
  // A document that did not load gives no elements, and deliverTwice then delivers nothing.
  const DocumentElements elements(document.get());
  SourcePositions positions;
  positions.read(bytes);

  // Per element: each effect it has on some device, with those devices (by their place in the
  // fleet), and what to call the element.
  std::vector<std::map<std::string, std::vector<std::uint32_t>>> effects(elements.size());
  std::vector<std::string> labels(elements.size());
  std::vector<std::string> names;
  for (const FleetDevice& device : fleet) names.push_back(stem(device.name));

  for (std::uint32_t d = 0; d < fleet.size(); ++d) {
    const FleetDevice& device = fleet[d];
    if (device::Result loaded = scratch.load(device.state); !loaded) {
      return device::Result::failure(device.name + ": " + loaded.problem());
    }
    // A device loaded from a state holds that state, as it reads back (a state file that
    // loads shows back as loaded), with its journals cleared: it need not be read again.
    Deliveries run;
    // Only the loadable part of `before` is set, from the device's own state.
    static_cast<LoadableState&>(run.before) = device.state;
    run.first = loading;
    if (device::Result delivered =
            deliverTwice(document.get(), kDocumentPath.c_str(), Watch::Outcomes, run);
        !delivered) {
      return delivered;
    }
    const ObservedApply& first = run.first;

    DevicePlan plan;
    plan.device = names[d];
    // Changes are listed only when a delivery put a new registry file in place; a redelivery is
    // listed only when the second delivery changed something.
    if (run.changed) plan.changes = stateChanges(run.before, run.after);
    // Errors and warnings come from the first delivery only.
    plan.errors = first.errors;
    plan.warnings = first.warnings;
    if (run.changedAgain) plan.redelivery = stateChanges(run.after, run.again);
    // Called once per device, in fleet order, before that device's element effects are gathered.
    onDevice(plan);

    HotkeyEntry hotkeys[kHotkeyCapacity];
    // The device's hotkeys as its state loads them, so a hotkey frame's slot can be named; the
    // returned count bounds the slots in use.
    const int occupied = loadedHotkeyTable(device.state.settings.hotkeys, hotkeys, nullptr);
    for (const auto& [element, seen] : first.elements) {
      // Elements the apply saw that the document numbering does not hold are skipped.
      std::optional<std::size_t> index = elements.indexOf(element);
      if (!index) continue;
      std::string effect = effectOf(elements, *index, seen, first, hotkeys, occupied);
      if (effect.empty()) continue;
      // Maps each effect to the devices that showed it, in fleet order; the label comes from the
      // first device that gave one.
      effects[*index][effect].push_back(d);
      if (labels[*index].empty()) labels[*index] = labelOf(elements, *index, seen);
    }
  }

  // An element is reported only when the devices split into at least two groups.
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (effects[index].empty()) continue;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> grouped(effects[index].begin(),
                                                                          effects[index].end());
    // An element applied on some devices and not reached on others acts differently too.
    std::vector<bool> reached(fleet.size(), false);
    // For example, in a fleet of 4 where an element "is applied" on devices 0 and 2 and gives no
    // text on 1 and 3, reachedCount is 2. That adds the group "is not reached" with 1 and 3, so
    // there are two groups and the element is reported. When all 4 apply it, there is one group
    // and it is skipped.
    std::size_t reachedCount = 0;
    for (const auto& [effect, devices] : grouped) {
      for (std::uint32_t d : devices) {
        reached[d] = true;
        ++reachedCount;
      }
    }
    if (reachedCount < fleet.size()) {
      std::vector<std::uint32_t> others;
      for (std::uint32_t d = 0; d < fleet.size(); ++d) {
        if (!reached[d]) others.push_back(d);
      }
      grouped.emplace_back("is not reached", std::move(others));
    }
    if (grouped.size() < 2) continue;
    // Largest group first, with ties in effect-text order, so the usual behaviour leads.
    std::sort(grouped.begin(), grouped.end(), [](const auto& a, const auto& b) {
      return a.second.size() != b.second.size() ? a.second.size() > b.second.size()
                                                : a.first < b.first;
    });
    FleetDifference difference;
    // The element's line comes from the source positions at the same document-order index.
    difference.line = positions.element(index).line;
    difference.what = labels[index];
    for (const auto& [effect, devices] : grouped) {
      std::vector<std::string> named;
      for (std::uint32_t d : devices) named.push_back(names[d]);
      difference.effects.emplace_back(effect, std::move(named));
    }
    differences.push_back(std::move(difference));
  }
  return device::Result();
}

device::Result checkFleet(const std::string& name, const std::string& bytes,
                          const std::vector<FleetDevice>& fleet,
                          std::vector<std::pair<std::string, CheckResult>>& out) {
  // One scratch device serves every check. The first failure stops the loop and names the device's
  // file, and the results already added to `out` stay there.
  ScratchDevice scratch;
  if (device::Result made = scratch.create(defaultLoadableState()); !made) return made;
  for (const FleetDevice& device : fleet) {
    CheckResult result;
    // One description for every device, so that a finding that is the same on several devices
    // reads the same.
    CheckDevice target{"this device", device.state};
    if (device::Result checked = checkDocument(scratch, name, bytes, target, result); !checked) {
      return device::Result::failure(device.name + ": " + checked.problem());
    }
    // Results are keyed by the file's stem, as plans are.
    out.emplace_back(stem(device.name), std::move(result));
  }
  return device::Result();
}
