// The documents that check and plan are given: files, every .xml and .cfg of a folder, and "-"
// for standard input.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"
#include "tools/qrvdevice/state/device_state.h"

struct DocumentFile {
  std::string name;  // as given, or the folder's path and the file's name; "-" for standard input
  std::string bytes;
};

// Reads the documents that `names` name, in their order (a folder's files in name order). A
// failure names what cannot be read, or a folder that holds no document.
device::Result readDocuments(const std::vector<std::string>& names, std::vector<DocumentFile>& out);

// The state in the state file at `path`. A failure says what is wrong: a folder where a file is
// expected, a file that cannot be read, a field the state cannot have.
device::Result readStateFile(const std::string& path, LoadableState& state);
