// How much of a text parameter the device keeps: asked of the record field that the
// parameter's handler stores it in.
#pragma once

#include <cstddef>

#include "tools/qrvdevice/state/schema_view.h"

// The capacity of the field a text parameter is kept in, terminator included; 0 for a
// parameter that is kept in no text field (a number, a switch, a section).
std::size_t textCapacity(const SchemaNode& node);
