// The device state as JSON: what `show --json` writes and what `load` reads.
#pragma once

#include "platform/result.h"
#include "tools/qrvdevice/state/device_state.h"

#include <string>

// Whether the password's text is written: a state file keeps it (it is the device's own data);
// what a tool reports about a device says only whether it is set and how long it is.
enum class Password { Kept, Hidden };

// Every field, in the documented order, indented for a person. A hidden password is written as
// {"set": true, "length": 10}.
std::string stateToJson(const DeviceState& state, Password password = Password::Kept);

// Reads a state file's text. Fields left out keep the defaults; "messages", "calls" and
// "report" are accepted and ignored. A malformed text is a failure naming the field
// ("applications[2].startupDelay: expected a number"), and leaves `out` unspecified.
device::Result stateFromJson(const std::string& text, LoadableState& out);
