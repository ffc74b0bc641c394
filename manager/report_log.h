// The report log: the device's state file to which every call of the manager appends its entry.
#pragma once

// The name of the report log among the device's state files.
constexpr const char* kReportLog = "report";
