// The registry as held in memory, and its text form: a file in the format of registry exports.
#pragma once

#include "platform/text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace regfile {

// The two roots a registry file holds.
enum Root { kLocalMachine = 0, kCurrentUser = 1, kRootCount = 2 };

struct Value {
  Text name;  // empty: the key's default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

// A key and its values. Values are found by name through an index (names folded to one
// letter case) and kept in stored order; a removed value leaves a gap that the next look at
// the order closes, so that removing many values costs no more than reading them.
class Key {
 public:
  int root = kLocalMachine;
  Text path;  // names below the root, separated by backslashes; empty for the root itself

  // The value whose name equals `name` without regard to case; null when absent.
  Value* findValue(const Text& name);
  const Value* findValue(const Text& name) const;
  // Stores `value` under its name: in place of the value of that name, or last.
  void setValue(Value value);
  // False when there is no value of that name.
  bool removeValue(const Text& name);
  std::size_t valueCount() const { return values_.size() - removedValues_; }
  // The value at `index` of the stored order (index < valueCount()).
  const Value& valueAt(std::size_t index) const;

 private:
  friend class Tree;
  void closeValueGaps() const;

  // Values in stored order; a removed one is a gap (an empty optional) until the gaps close.
  mutable std::vector<std::optional<Value>> values_;
  mutable std::size_t removedValues_ = 0;
  // Name, without regard to case -> position in values_. Looked up with the caller's name as
  // it stands, so that a look costs no folded copy.
  struct NoCaseHash {
    std::size_t operator()(const Text& name) const;
  };
  struct NoCaseEqual {
    bool operator()(const Text& a, const Text& b) const;
  };
  mutable std::unordered_map<Text, std::size_t, NoCaseHash, NoCaseEqual> valueIndex_;

  // The tree's links: the key above, the direct subkeys in stored order (a removed one is a
  // null gap until the gaps close), and this key's places in its parent's list and the tree's.
  Key* parent_ = nullptr;
  mutable std::vector<Key*> children_;
  mutable std::size_t removedChildren_ = 0;
  std::size_t childSlot_ = 0;
  std::size_t orderSlot_ = 0;
};

// The deepest a key may lie below its root, as on the device.
constexpr std::size_t kMaxKeyDepth = 512;
// Whether a key path (names separated by backslashes) lies at most kMaxKeyDepth levels deep.
bool keyDepthAllowed(const Text& path);

// Keys in stored order; each root is always present. Finding a key takes one pass over its
// path, and so does creating one with the missing keys above it (each new key then keeps a
// copy of its own path), never a step per level that looks at the whole path again. A key's
// subkeys are listed with it, so that enumerating them never looks at the other keys.
class Tree {
 public:
  Tree();
  // A tree moved from or into, like one a key was removed from, has a new stamp.
  Tree(Tree&& other) noexcept;
  Tree& operator=(Tree&& other) noexcept;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  Key* find(int root, const Text& path);
  const Key* find(int root, const Text& path) const;
  // Finds or creates the key and every key above it; `created` says whether it was new.
  Key& create(int root, const Text& path, bool* created = nullptr);
  // Removes one key that has no subkeys (never a root); false when there is none, or it has
  // subkeys.
  bool remove(int root, const Text& path);
  // The direct subkeys of a key, in stored order.
  std::size_t childCount(const Key& key) const { return key.children_.size() - key.removedChildren_; }
  const Key& childAt(const Key& key, std::size_t index) const;
  // Every key in stored order.
  std::vector<const Key*> keys() const;

  // Changes whenever a key of the tree may have gone away: while it stays the same, a Key
  // found before is still this tree's key of that path (handles keep what they found by it).
  std::uint64_t stamp() const { return stamp_; }

 private:
  // The key whose path is the first `length` units of `path`, given the hash of those units
  // (pathHash); null when there is none.
  Key* locate(int root, const Text& path, std::size_t length, std::uint64_t hash) const;
  void closeKeyGaps();

  // Keys in stored order; a removed one is a null gap until the gaps close.
  std::vector<std::unique_ptr<Key>> order_;
  std::size_t removedKeys_ = 0;
  // Hash of the root and the folded path -> key; each hit is checked against the key.
  std::unordered_multimap<std::uint64_t, Key*> index_;
  std::uint64_t stamp_;
};

// Key paths as given by callers: separators collapsed, no empty names.
Text normalizeKeyPath(const Text& path);
// The last name of a key path.
Text lastName(const Text& path);

struct ParseError {
  int line = 0;
  std::string message;
};

// Reads the text of a registry file: UTF-8 (as this system writes it, a byte-order mark
// allowed) or UTF-16LE with a byte-order mark (as the platform's registry editor writes it).
// An empty file is an empty registry. False (with the line and the reason) when the text is
// not a registry file this system can read; a file in another encoding is refused naming it.
bool parse(const std::string& content, Tree& tree, ParseError& error);

// The text of a registry file as UTF-8: a UTF-16LE text (with its byte-order mark) converted,
// any other returned as it is. False (with the line and the reason) when the file is in an
// encoding this system does not read, or its UTF-16 is broken.
bool decodeText(const std::string& content, std::string& utf8, ParseError& error);

// The text of a registry file for `tree`, UTF-8, values that text cannot carry exactly as hex.
std::string serialize(const Tree& tree);

}  // namespace regfile
