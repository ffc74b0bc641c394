// The states a crash can leave a device in while a program runs on it: the program's file
// steps, as the platform traces them (QRV_FILE_TRACE: create, write, sync, rename, link,
// remove, sync a folder), replayed on a copy of the device as it was before the program ran,
// cut after each step, and for each cut:
//
// - killed: every step done so far is there (the page cache outlives the process);
// - a power cut, as POSIX promises: a file's data only as its last sync left it (a file never
//   synced is empty), and a folder's names (created, renamed, linked, removed) only as the
//   folder's last sync left them;
// - a power cut, as ext4's ordered journal may leave it: every name step done so far, but a
//   file's data only as its last sync left it, except that a file renamed over another has its
//   data (the file system writes it out before such a rename).
//
// States that hold the same files are one state.
#pragma once

#include "scenario_device.h"
#include "support/host_shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct FileStep {
  std::string kind;  // create, write, sync, rename, link, remove, syncfolder
  std::string path;
  std::string other;  // the new name of a rename or a link
  std::string data;   // what a write wrote
};

// The steps of a trace file, in order; false when the file is not a trace.
inline bool readFileSteps(const std::string& text, std::vector<FileStep>& steps) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    const std::string head = text.substr(at, end - at);
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
      const std::size_t tab = head.find('\t', from);
      fields.push_back(head.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (fields.size() != 4) return false;
    const std::size_t length = std::strtoull(fields[3].c_str(), nullptr, 10);
    if (end + 1 + length + 1 > text.size()) return false;
    steps.push_back({fields[0], fields[1], fields[2], text.substr(end + 1, length)});
    at = end + 1 + length + 1;
  }
  return true;
}

// The file steps of `qrvdevice ARGS` on `device`, traced.
inline std::vector<FileStep> recordCommand(const ScenarioDevice& device,
                                           const std::vector<std::string>& args) {
  const std::string trace = (device.scratch() / "trace").string();
  ::setenv("QRV_FILE_TRACE", trace.c_str(), 1);
  CommandResult result = device.run(args);
  ::unsetenv("QRV_FILE_TRACE");
  EXPECT_EQ(result.code, 0) << result.err;
  std::vector<FileStep> steps;
  EXPECT_TRUE(readFileSteps(readHostFile(trace), steps)) << "the trace reads";
  std::filesystem::remove(trace);
  return steps;
}

// What a crash left: the files the steps touched, below the device root (relative paths), each
// with its content, or absent. Files the steps never touched are as they were.
struct CrashState {
  std::string cut;  // which step, and how the crash came ("after 12 steps, a power cut ...")
  std::map<std::string, std::shared_ptr<const std::string>> files;  // null: absent
};

class CrashModel {
 public:
  // `root`: the device root of the recorded run; `before`: a copy of that root as it was
  // before the run, which the states are built on.
  CrashModel(std::filesystem::path root, std::filesystem::path before)
      : root_(std::filesystem::weakly_canonical(std::move(root))), before_(std::move(before)) {}

  // Every state the run's steps can leave, each different from the others.
  std::vector<CrashState> states(const std::vector<FileStep>& steps) {
    std::vector<CrashState> found;
    std::set<std::string> seen;
    auto keep = [&](CrashState state) {
      std::string signature;
      for (const auto& entry : state.files) {
        signature += entry.first + '\0' + (entry.second ? "+" + *entry.second : "-") + '\0';
      }
      if (seen.insert(signature).second) found.push_back(std::move(state));
    };
    for (std::size_t cut = 0; cut <= steps.size(); ++cut) {
      if (cut > 0) step(steps[cut - 1]);
      const std::string where = "after " + std::to_string(cut) + " of " +
                                std::to_string(steps.size()) + " steps" +
                                (cut > 0 ? " (" + steps[cut - 1].kind + " " +
                                               relative(steps[cut - 1].path) + ")"
                                         : std::string());
      keep(snapshot(where + ", killed", Persist::Everything));
      keep(snapshot(where + ", a power cut (POSIX)", Persist::Synced));
      keep(snapshot(where + ", a power cut (ext4, ordered journal)", Persist::OrderedJournal));
    }
    return found;
  }

  // Lays the state down at `root`: a copy of the device before the run (its programs and
  // libraries linked, not copied: nothing writes them in place), then the touched files.
  void materialize(const CrashState& state, const std::filesystem::path& root) const {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(before_)) {
      const fs::path target = root / entry.path().lexically_relative(before_);
      if (entry.is_directory()) {
        fs::create_directories(target);
      } else if (isProgram(entry.path())) {
        fs::create_hard_link(entry.path(), target);
      } else {
        fs::copy_file(entry.path(), target);
      }
    }
    for (const auto& file : state.files) {
      const fs::path target = root / file.first;
      std::error_code ignored;
      fs::remove(target, ignored);
      if (file.second) writeHostFile(target, *file.second);
    }
  }

 private:
  enum class Persist { Everything, Synced, OrderedJournal };

  struct Inode {
    std::string data;         // as the program wrote it
    std::string synced;       // as its last sync left it on the disk
    bool forced = false;      // renamed over another file: ext4 wrote its data out
    std::string forcedData;
  };

  static bool isProgram(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".dll" || ext == ".exe";
  }

  std::string relative(const std::string& host) const {
    std::filesystem::path path = std::filesystem::weakly_canonical(host);
    return path.lexically_relative(root_).generic_string();
  }

  static std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }

  // The inode a name leads to now; a file the steps meet for the first time is as it was.
  int inodeOf(const std::string& name) {
    auto found = names_.find(name);
    if (found != names_.end()) return found->second;
    if (known_.count(name)) return -1;
    known_.insert(name);
    const std::filesystem::path original = before_ / name;
    if (!std::filesystem::is_regular_file(original)) return -1;
    const int inode = newInode(readHostFile(original));
    inodes_[inode].synced = inodes_[inode].data;
    names_[name] = inode;
    syncedNames_[name] = inode;
    return inode;
  }

  int newInode(std::string data) {
    const int inode = static_cast<int>(inodes_.size());
    inodes_.push_back(Inode{std::move(data), std::string(), false, std::string()});
    return inode;
  }

  void touch(const std::string& name) {
    known_.insert(name);
    touched_.insert(name);
  }

  void step(const FileStep& s) {
    const std::string path = relative(s.path);
    if (s.kind == "create") {
      const int inode = inodeOf(path);
      if (inode >= 0) {
        inodes_[inode].data.clear();  // emptied in place
      } else {
        names_[path] = newInode(std::string());
      }
      touch(path);
    } else if (s.kind == "write") {
      const int inode = inodeOf(path);
      if (inode >= 0) inodes_[inode].data += s.data;
    } else if (s.kind == "sync") {
      const int inode = inodeOf(path);
      if (inode >= 0) inodes_[inode].synced = inodes_[inode].data;
    } else if (s.kind == "rename" || s.kind == "link") {
      const std::string to = relative(s.other);
      const int inode = inodeOf(path);
      const bool replaces = inodeOf(to) >= 0;
      if (inode < 0) return;
      names_[to] = inode;
      touch(to);
      if (s.kind == "rename") {
        names_.erase(path);
        touch(path);
        if (replaces) {
          inodes_[inode].forced = true;
          inodes_[inode].forcedData = inodes_[inode].data;
        }
      }
    } else if (s.kind == "remove") {
      inodeOf(path);
      names_.erase(path);
      touch(path);
    } else if (s.kind == "syncfolder") {
      const std::string folder = relative(s.path);
      for (const std::string& name : touched_) {
        if (folderOf(name) != folder) continue;
        auto now = names_.find(name);
        if (now == names_.end()) {
          syncedNames_.erase(name);
        } else {
          syncedNames_[name] = now->second;
        }
      }
    } else {
      ADD_FAILURE() << "a trace step of an unknown kind: " << s.kind;
    }
  }

  CrashState snapshot(const std::string& cut, Persist persist) const {
    CrashState state;
    state.cut = cut;
    const std::map<std::string, int>& names = persist == Persist::Synced ? syncedNames_ : names_;
    for (const std::string& name : touched_) {
      auto found = names.find(name);
      if (found == names.end()) {
        state.files[name] = nullptr;
        continue;
      }
      const Inode& inode = inodes_[static_cast<std::size_t>(found->second)];
      const std::string* data = &inode.synced;
      if (persist == Persist::Everything) data = &inode.data;
      if (persist == Persist::OrderedJournal && inode.forced) data = &inode.forcedData;
      state.files[name] = std::make_shared<const std::string>(*data);
    }
    return state;
  }

  std::filesystem::path root_;
  std::filesystem::path before_;
  std::vector<Inode> inodes_;
  std::map<std::string, int> names_;        // what the program sees
  std::map<std::string, int> syncedNames_;  // what the folders' last syncs left
  std::set<std::string> known_;             // names looked up at least once
  std::set<std::string> touched_;           // names a step created, changed or removed
};
