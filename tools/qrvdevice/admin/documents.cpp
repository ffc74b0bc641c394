// Reading the documents that check and plan are given.
#include "tools/qrvdevice/admin/documents.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "tools/qrvdevice/emulator/commands.h"
#include "tools/qrvdevice/state/state_json.h"

namespace fs = std::filesystem;

namespace {

// Matches only the last extension, ignoring case: "A.XML" and "b.Cfg" count, and "notes.xml.bak"
// does not. Each char goes through unsigned char so that std::tolower never sees a negative value.
bool isDocumentName(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".xml" || extension == ".cfg";
}

}  // namespace

device::Result readDocuments(const std::vector<std::string>& names,
                             std::vector<DocumentFile>& out) {
  for (const std::string& name : names) {
    // Reads standard input to its end as one whole document.
    if (name == "-") {
      std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
      out.push_back({name, bytes});
      continue;
    }
    std::error_code error;
    // When is_directory fails, as for a missing path, it gives false, so the name is read as a
    // file and that read's failure is what gets reported.
    if (fs::is_directory(name, error)) {
      std::vector<fs::path> files;
      // Takes only regular files with a document extension and does not enter subfolders. An
      // iteration error ends the loop and is reported just after it.
      for (const fs::directory_entry& entry : fs::directory_iterator(name, error)) {
        if (entry.is_regular_file(error) && isDocumentName(entry.path())) files.push_back(entry.path());
      }
      if (error) return device::Result::failure("cannot read " + name + ": " + error.message());
      if (files.empty()) return device::Result::failure(name + " holds no .xml or .cfg file");
      // Sorting the paths gives name order, whatever order the listing returned.
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        DocumentFile document{file.string(), ""};
        // The first unreadable file stops everything, and the documents already appended to `out`
        // stay there.
        if (!readWholeFile(file.string(), document.bytes)) {
          return device::Result::failure("cannot read " + file.string());
        }
        out.push_back(std::move(document));
      }
      continue;
    }
    DocumentFile document{name, ""};
    if (!readWholeFile(name, document.bytes)) return device::Result::failure("cannot read " + name);
    out.push_back(std::move(document));
  }
  return device::Result();
}

device::Result readStateFile(const std::string& path, LoadableState& state) {
  std::error_code error;
  // Tests for a folder first, so a folder gets its own message instead of a plain read failure.
  if (fs::is_directory(path, error)) {
    return device::Result::failure(path + " is a folder; a state file is expected");
  }
  std::string text;
  if (!readWholeFile(path, text)) return device::Result::failure("cannot read " + path);
  // The parse problem is prefixed with the path, so that with several files the message names the
  // one at fault.
  if (device::Result read = stateFromJson(text, state); !read) {
    return device::Result::failure(path + ": " + read.problem());
  }
  return device::Result();
}
