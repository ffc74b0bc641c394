#include "tools/qrvdevice/admin/deliveries.h"

#include "platform/device.h"

namespace {

// One delivery: what the device did, and the state it left in `after` (`from` when the
// delivery put no new registry file in place).
device::Result deliver(IXMLDOMDocument* document, const WCHAR* path, Watch watch,
                       ObservedApply& seen, const DeviceState& from, DeviceState& after,
                       bool& changed) {
  const std::uint64_t replacements = device::registryReplacements();
  if (device::Result applied = applyWatched(document, path, seen, watch); !applied) {
    return applied;
  }
  changed = device::registryReplacements() != replacements;
  if (!changed) {
    after = from;
    return device::Result();
  }
  return readDeviceState(after);
}

}  // namespace

device::Result deliverTwice(IXMLDOMDocument* document, const WCHAR* path, Watch watch,
                            Deliveries& out) {
  if (document == nullptr) {
    out.after = out.before;
    out.again = out.before;
    return device::Result();
  }
  if (device::Result first =
          deliver(document, path, watch, out.first, out.before, out.after, out.changed);
      !first) {
    return first;
  }
  if (out.first.documentRefused || !out.changed) {
    out.again = out.after;
    return device::Result();
  }
  return deliver(document, path, watch, out.second, out.after, out.again, out.changedAgain);
}
