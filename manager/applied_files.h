// The manager's record of the files it applied, kept in the registry beside the component
// registrations, so that no file is applied twice: a file whose apply was committed, but
// whose delete a crash or a power cut cut off, is still there at the next start and must not
// change the settings again.
//
// HKLM SOFTWARE\Corvane\CVConfigManager\AppliedFiles holds the newest kAppliedFilesKept
// records as REG_SZ values "1" (the newest) to "8", each
//
//   size=<bytes> id=<file id> modified=<ticks> changed=<ticks> hash=<16 hex digits> path=<path>
//
// (the fields of device::FileIdentity, the path as the call named it).
#pragma once

#include "platform/file_identity.h"
#include "platform/result.h"
#include "platform/text.h"

#include <cstddef>
#include <vector>

// A call applies one file and a run of the launcher at most four, each deleted durably before
// the next is applied: eight records cover more than any crash can leave behind.
constexpr std::size_t kAppliedFilesKept = 8;

struct AppliedFile {
  Text path;
  device::FileIdentity identity;
};

// The records, the newest first; a failure (which file, why) when the registry cannot be
// read. A value that does not read as a record is passed over.
device::Result readAppliedFiles(std::vector<AppliedFile>& files);

// Whether `files` holds the very file at `path` with `identity`: the same device path (as the
// device resolves it, letter case ignored) and every part of the identity the same. A file
// delivered again, even with the same bytes and times, has another status-change time.
bool holdsFile(const std::vector<AppliedFile>& files, const WCHAR* path,
               const device::FileIdentity& identity);

// Puts `file` first in the record, the oldest beyond kAppliedFilesKept dropping out. Written
// in the call's registry transaction, it lands with the settings the file changed or not at
// all.
device::Result recordAppliedFile(const std::vector<AppliedFile>& files, const AppliedFile& file);
