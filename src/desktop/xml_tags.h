// A small reader of the tags of an XML document, enough for package manifests: start, end and
// empty-element tags in order, with their attributes (the five named entities and character
// references decoded). Text, comments, CDATA sections and processing instructions are passed
// over; a document type declaration is refused, so no entity is ever expanded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rz::desktop {

struct XmlTag {
  enum class Kind { Start, End, Empty };
  Kind kind = Kind::Start;
  std::string name;  // as written, prefix included
  std::vector<std::pair<std::string, std::string>> attributes;

  // The name after its namespace prefix.
  std::string_view local_name() const;
  // The value of the attribute written exactly `attribute_name`.
  std::optional<std::string> attribute(std::string_view attribute_name) const;
};

class XmlTags {
 public:
  explicit XmlTags(std::string_view text);
  // The next tag; absent at the end of the text or once the text is found malformed.
  std::optional<XmlTag> next();
  bool failed() const { return failed_; }

 private:
  bool skip_markup();
  std::optional<XmlTag> read_tag();
  std::optional<std::string> read_name();
  bool read_attributes(XmlTag& tag);
  void skip_space();
  std::optional<XmlTag> fail();

  std::string_view text_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// Walks the tags of `text` with the element depth of each (the root element is at depth 0):
// `visit` (tag, depth) answers false to stop. False when the text is malformed or the end tags
// do not match.
template <class Visit>
bool walk_xml(std::string_view text, Visit visit) {
  XmlTags tags(text);
  std::vector<std::string> open;
  while (auto tag = tags.next()) {
    if (tag->kind == XmlTag::Kind::End) {
      if (open.empty() || open.back() != tag->name) return false;
      open.pop_back();
      continue;
    }
    if (!visit(*tag, open.size())) return true;
    if (tag->kind == XmlTag::Kind::Start) open.push_back(tag->name);
  }
  return !tags.failed() && open.empty();
}

}  // namespace rz::desktop
