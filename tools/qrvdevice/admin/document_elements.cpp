// The elements of a loaded document in document order.
#include "tools/qrvdevice/admin/document_elements.h"

#include <algorithm>

#include "plugin/node/attribute_text.h"
#include "plugin/node/document_vocabulary.h"

namespace {

// Collects only the element children of `parent`, in sibling order, skipping text, comments and
// other node kinds. A null parent or one whose first-child request does not return S_OK gives an
// empty list, and the loop ends at the first sibling request that does not return S_OK.
std::vector<ComRef<IXMLDOMElement>> elementChildren(IXMLDOMNode* parent) {
  std::vector<ComRef<IXMLDOMElement>> children;
  ComRef<IXMLDOMNode> child;
  if (parent == nullptr || parent->get_firstChild(child.out()) != S_OK) return children;
  while (child) {
    ComRef<IXMLDOMElement> element;
    if (SUCCEEDED(child->QueryInterface(IID_IXMLDOMElement, element.outVoid())) && element) {
      children.push_back(std::move(element));
    }
    ComRef<IXMLDOMNode> next;
    if (child->get_nextSibling(next.out()) != S_OK) break;
    child = std::move(next);
  }
  return children;
}

}  // namespace

// Numbers the elements in document order with an explicit stack. Top elements are pushed reversed,
// and each element's children are pushed last to first, so the first child is popped next. For A
// with children B and C, where B holds D, the indexes are A 0, B 1, D 2, C 3.
DocumentElements::DocumentElements(IXMLDOMDocument* document) {
  std::vector<std::pair<ComRef<IXMLDOMElement>, std::size_t>> stack;
  for (auto& top : elementChildren(document)) stack.emplace_back(std::move(top), kNone);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    auto [element, parent] = std::move(stack.back());
    stack.pop_back();
    const std::size_t index = elements_.size();
    index_.emplace(element.get(), index);
    parents_.push_back(parent);
    std::vector<ComRef<IXMLDOMElement>> children = elementChildren(element.get());
    elements_.push_back(std::move(element));
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      stack.emplace_back(std::move(*it), index);
    }
  }
  // A parent always has a lower index than its children, so filling children_ in index order keeps
  // each list in document order.
  children_.resize(elements_.size());
  idsBelow_.assign(elements_.size(), 0);
  for (std::size_t k = 0; k < elements_.size(); ++k) {
    if (parents_[k] != kNone) children_[parents_[k]].push_back(k);
  }
  // Bottom up: an element comes after everything above it.
  for (std::size_t k = elements_.size(); k-- > 0;) {
    // A top element has no parent to add to, so its own id counts toward nothing.
    if (parents_[k] == kNone) continue;
    std::optional<Text> id = attribute(k, vocabulary::kId);
    // Only a non-empty id counts, so id="" adds nothing. For example, P holds C, C holds D, and
    // both C and D carry ids: D gives C 0+1=1, then C gives P 1+1=2.
    idsBelow_[parents_[k]] += idsBelow_[k] + (id && !id->empty() ? 1 : 0);
  }
}

// Looks up the exact interface pointer stored while numbering; any other pointer gives nothing.
std::optional<std::size_t> DocumentElements::indexOf(IXMLDOMElement* element) const {
  auto found = index_.find(element);
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

// A present but empty attribute gives an empty Text, not nothing.
std::optional<Text> DocumentElements::attribute(std::size_t index, const WCHAR* name) const {
  AttributeText value(element(index), name);
  if (!value.present()) return std::nullopt;
  return Text(value.data(), value.length());
}
