// The administrator's desktop tools: the pre-flight check of a document, the plan of what it
// would change, the schema reference and the password encoder. Built where the device is
// emulated; elsewhere each says that it is not there.
#pragma once

#include <string>
#include <vector>

// The device or devices a document is meant for.
struct Target {
  enum class Kind {
    FreshDevice,  // a new device
    StateFile,    // a device made from the state file at `path`
    Device,       // the device at the root, or a copy of it
    Fleet,        // every device file of the folder at `path`
  };
  Kind kind = Kind::FreshDevice;
  std::string path;
};

// Each takes several documents (files, folders of them, "-" for standard input) and says, for
// all of them together, whether any has an error.
int commandCheck(const std::vector<std::string>& files, const Target& target, bool asJson);
// A plan's target is the device (a copy of it), a state file or a fleet; never a new device.
int commandPlan(const std::vector<std::string>& files, const Target& target, bool asJson);
// How `schema` writes the reference: text for a person, JSON for tools, or the RELAX NG grammar
// that XML editors validate and complete documents with.
enum class SchemaFormat { Text, Json, RelaxNg };
// version null: the newest (for the grammar: every version a document may carry).
int commandSchema(const std::string* version, SchemaFormat format);
int commandEncodePassword(const std::string& text, const std::string* version);
