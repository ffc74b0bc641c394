// Sorting and writing findings.
#include "tools/qrvdevice/admin/findings.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

// Every value other than Error and Warning, Note included, is named "note".
const char* severityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    default:
      return "note";
  }
}

void sortFindings(std::vector<Finding>& findings) {
  // A stable sort by line, then column, so findings at one place keep the order they were added
  // in: two at 5:3 stay as added, and one at 4:9 goes before both.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
}

// Each finding on its own newline-ended line; an empty list gives an empty string.
std::string findingLines(const std::string& file, const std::vector<Finding>& findings) {
  std::ostringstream out;
  for (const Finding& f : findings) {
    out << file << ":" << f.line << ":" << f.column << ": " << severityName(f.severity) << ": "
        << f.message << " [" << f.code << "]\n";
  }
  return out.str();
}

std::string findingsJson(const std::string& file, const std::vector<Finding>& findings) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Finding& f : findings) {
    list.push_back({{"file", file},
                    {"line", f.line},
                    {"column", f.column},
                    {"severity", severityName(f.severity)},
                    {"code", f.code},
                    {"message", f.message}});
  }
  // Indents by two spaces and leaves non-ASCII unescaped; invalid UTF-8 in a message is replaced
  // instead of making dump throw. A newline ends the output.
  return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::size_t countOf(const std::vector<Finding>& findings, Severity severity) {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(),
                    [severity](const Finding& f) { return f.severity == severity; }));
}
