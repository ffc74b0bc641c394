// A document delivered to a device twice, as device-management agents deliver files again: the
// device's own apply on the device the process points at, then once more on the state the
// first delivery left.
#pragma once

#include "platform/text.h"
#include "tools/qrvdevice/admin/observed_apply.h"
#include "tools/qrvdevice/state/device_state.h"

struct Deliveries {
  DeviceState before, after, again;  // the device before, after one and after two deliveries
  ObservedApply first, second;       // what the device did at each
  bool changed = false, changedAgain = false;  // whether each delivery changed a setting
};

// Delivers `document` (read from `path`) twice. `out.before` must hold the device as it stands
// and `out.first` what loading the document saw (loadWatched). A delivery that put no new
// registry file in place changed no setting, so the state after it is not read again; and one
// that changed nothing is not repeated, since it would change nothing again. Nothing is
// delivered when `document` is null, and nothing a second time when the manager refused it.
device::Result deliverTwice(IXMLDOMDocument* document, const WCHAR* path, Watch watch,
                            Deliveries& out);
