#include "desktop/xml_tags.h"

#include <cstdint>

#include "core/text.h"

namespace rz::desktop {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_name_char(char c) {
  return c != '\0' && !is_space(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'' &&
         c != '&' && c != '?' && c != '!';
}

// A character reference's code point ("#65", "#x41"), when it names a character XML allows.
std::optional<std::uint32_t> character_reference(std::string_view body) {
  if (body.size() < 2 || body[0] != '#') return std::nullopt;
  bool hex = body[1] == 'x';
  std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t code = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
    if (digit < 0) return std::nullopt;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  bool allowed = code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
                 (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
  if (!allowed) return std::nullopt;
  return code;
}

// An attribute value with its references decoded; absent for an unknown or broken reference.
std::optional<std::string> decode_value(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    std::size_t end = raw.find(';', i);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view body = raw.substr(i + 1, end - i - 1);
    if (body == "amp") out += '&';
    else if (body == "lt") out += '<';
    else if (body == "gt") out += '>';
    else if (body == "quot") out += '"';
    else if (body == "apos") out += '\'';
    else if (auto code = character_reference(body)) out += encode_utf8(*code);
    else return std::nullopt;
    i = end;
  }
  return out;
}

}  // namespace

std::string_view XmlTag::local_name() const {
  std::string_view whole = name;
  auto colon = whole.find(':');
  return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

std::optional<std::string> XmlTag::attribute(std::string_view attribute_name) const {
  for (const auto& [key, value] : attributes)
    if (key == attribute_name) return value;
  return std::nullopt;
}

XmlTags::XmlTags(std::string_view text) : text_(text) {
  if (text_.starts_with("\xef\xbb\xbf")) at_ = 3;  // a UTF-8 byte-order mark
}

std::optional<XmlTag> XmlTags::fail() {
  failed_ = true;
  return std::nullopt;
}

void XmlTags::skip_space() {
  while (at_ < text_.size() && is_space(text_[at_])) ++at_;
}

// Passes over a comment, CDATA section or processing instruction at the cursor; false when the
// cursor is at none (or at a document type declaration, which is refused).
bool XmlTags::skip_markup() {
  for (auto [open, close] : {std::pair{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}}) {
    if (!text_.substr(at_).starts_with(open)) continue;
    std::size_t end = text_.find(close, at_ + std::string_view(open).size());
    if (end == std::string_view::npos) return false;
    at_ = end + std::string_view(close).size();
    return true;
  }
  return false;
}

std::optional<std::string> XmlTags::read_name() {
  std::size_t start = at_;
  while (at_ < text_.size() && is_name_char(text_[at_])) ++at_;
  if (at_ == start) return std::nullopt;
  return std::string(text_.substr(start, at_ - start));
}

bool XmlTags::read_attributes(XmlTag& tag) {
  for (;;) {
    std::size_t before = at_;
    skip_space();
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '>' || text_.substr(at_).starts_with("/>")) return true;
    if (at_ == before) return false;  // attributes are separated by white space
    auto key = read_name();
    if (!key) return false;
    skip_space();
    if (at_ >= text_.size() || text_[at_] != '=') return false;
    ++at_;
    skip_space();
    if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
    char quote = text_[at_++];
    std::size_t end = text_.find(quote, at_);
    if (end == std::string_view::npos) return false;
    std::string_view raw = text_.substr(at_, end - at_);
    if (raw.find('<') != std::string_view::npos) return false;
    auto value = decode_value(raw);
    if (!value || tag.attribute(*key)) return false;
    tag.attributes.emplace_back(std::move(*key), std::move(*value));
    at_ = end + 1;
  }
}

std::optional<XmlTag> XmlTags::read_tag() {
  XmlTag tag;
  ++at_;  // '<'
  if (at_ < text_.size() && text_[at_] == '/') {
    ++at_;
    auto name = read_name();
    skip_space();
    if (!name || at_ >= text_.size() || text_[at_] != '>') return fail();
    ++at_;
    return XmlTag{XmlTag::Kind::End, std::move(*name), {}};
  }
  auto name = read_name();
  if (!name) return fail();
  tag.name = std::move(*name);
  if (!read_attributes(tag)) return fail();
  if (text_[at_] == '/') {
    tag.kind = XmlTag::Kind::Empty;
    ++at_;
  }
  ++at_;  // '>'
  return tag;
}

std::optional<XmlTag> XmlTags::next() {
  while (!failed_) {
    std::size_t open = text_.find('<', at_);
    if (open == std::string_view::npos) return std::nullopt;
    at_ = open;
    if (text_.substr(at_).starts_with("<!") || text_.substr(at_).starts_with("<?")) {
      if (!skip_markup()) return fail();
      continue;
    }
    return read_tag();
  }
  return std::nullopt;
}

}  // namespace rz::desktop
