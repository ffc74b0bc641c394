// The elements of a loaded document in document order (the order in which SourcePositions has
// them: an element, then what lies inside it), each with its parent, its children and how
// many elements with an id lie below it.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/com_ref.h"
#include "platform/text.h"
#include "platform/xmldom.h"

class DocumentElements {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // No elements for a null document.
  explicit DocumentElements(IXMLDOMDocument* document);

  std::size_t size() const { return elements_.size(); }
  IXMLDOMElement* element(std::size_t index) const { return elements_[index].get(); }
  std::size_t parent(std::size_t index) const { return parents_[index]; }
  const std::vector<std::size_t>& children(std::size_t index) const { return children_[index]; }
  std::size_t idsBelow(std::size_t index) const { return idsBelow_[index]; }
  std::optional<std::size_t> indexOf(IXMLDOMElement* element) const;
  // The element's attribute; none when it has none.
  std::optional<Text> attribute(std::size_t index, const WCHAR* name) const;

 private:
  std::vector<ComRef<IXMLDOMElement>> elements_;
  std::vector<std::size_t> parents_;
  std::vector<std::vector<std::size_t>> children_;
  std::vector<std::size_t> idsBelow_;
  std::unordered_map<IXMLDOMElement*, std::size_t> index_;
};
