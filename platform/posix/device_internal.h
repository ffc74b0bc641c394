// Pieces of the POSIX device emulation shared between its source files (not a public interface).
#pragma once

#include "platform/device_common.h"
#include "platform/text.h"

#include <cstdint>
#include <string>

namespace device {
namespace detail {

// Letter-case folding as the device compares file and registry names (textFoldCase).
Text foldText(const Text& s);

// Changes whenever the process is pointed at another device root, so that what is kept by the
// root can tell it is out of date.
std::uint64_t rootGeneration();

}  // namespace detail
}  // namespace device
