// What one call of the manager reports: the report documents handed to components, the
// manager's own errors, and the entry each call appends to the report log.
#pragma once

#include "manager/dom_support.h"
#include "manager/report_log.h"

#include <string>
#include <vector>

class CallReport {
 public:
  // `call`: the entry point's name; `file`: the file the call is about ("" for none).
  CallReport(const char* call, const WCHAR* file);

  void setFile(const WCHAR* file) { file_ = textToUtf8(file); }
  void addError(const WCHAR* format, ...);
  void addWarning(const WCHAR* format, ...);
  // What a person should know of the call that is neither an error nor a warning.
  void addNote(const WCHAR* format, ...);
  bool hasErrors() const { return !errors_.empty(); }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  // What an apply did with its file (one of the kOutcome texts).
  void setOutcome(const char* outcome) { outcome_ = outcome; }

  // A fresh "<REPORT><ERRORS/><WARNINGS/></REPORT>" for one component call; empty when no
  // document can be had (the manager's error says so).
  ComRef<IXMLDOMDocument> newReportDocument();
  // Takes the ERROR and WARNING texts a component wrote into the report document.
  void collect(IXMLDOMDocument* reportDocument);

  // Appends the call's entry to the report log, one JSON object on one line, tagged with the
  // run of the process when it has one (device::runTag).
  void writeLogEntry() const;

 private:
  std::string call_;
  std::string file_;
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
  std::vector<std::string> notes_;
  std::string outcome_;
};

// What an apply did with its file, in the report log's "outcome": its settings were stored;
// it was the very file applied before, and nothing was applied again; its settings could not
// be stored, and the file is kept for the next start. A document that could not be read or
// held nothing to apply has no outcome.
constexpr const char* kOutcomeApplied = "applied";
constexpr const char* kOutcomeAppliedAlready = "applied already";
constexpr const char* kOutcomeKept = "kept";
