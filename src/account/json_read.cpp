#include "account/json_read.h"

#include <set>
#include <vector>

namespace rz::account {
namespace {

constexpr std::size_t kMaxDepth = 1000;

class UniqueSax {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  UniqueSax(Json& root, const UniqueMember& unique) : dom_(root, false), unique_(unique) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }

  bool start_object(std::size_t n) {
    if (!enter()) return false;
    frames_.push_back(Frame{true, {}, {}});
    return dom_.start_object(n);
  }
  bool key(string_t& name) {
    Frame& frame = frames_.back();
    const std::span<const std::string> path(path_.data(), path_.size());
    if (!frame.names.insert(name).second && unique_(path, name)) {
      error_ = "repeated member \"" + name + "\"";
      return false;
    }
    frame.key = name;
    return dom_.key(name);
  }
  bool end_object() {
    leave();
    return dom_.end_object();
  }
  bool start_array(std::size_t n) {
    if (!enter()) return false;
    frames_.push_back(Frame{false, {}, {}});
    return dom_.start_array(n);
  }
  bool end_array() {
    leave();
    return dom_.end_array();
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  struct Frame {
    bool object;
    std::set<std::string, std::less<>> names;
    std::string key;
  };

  bool enter() {
    if (frames_.size() + 1 > kMaxDepth) {
      error_ = "nesting too deep";
      return false;
    }
    if (!frames_.empty()) path_.push_back(frames_.back().object ? frames_.back().key : "[]");
    return true;
  }
  void leave() {
    frames_.pop_back();
    if (!frames_.empty()) path_.pop_back();
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  const UniqueMember& unique_;
  std::vector<Frame> frames_;
  std::vector<std::string> path_;
  std::string error_;
};

}  // namespace

Result<Json> parse_json_unique(std::string_view text, const UniqueMember& unique) {
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte order mark before the JSON text");
  if (text.find('\0') != std::string_view::npos) return fail("NUL byte in the JSON text");
  Json root;
  UniqueSax sax(root, unique);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& ex) {
    return fail(std::string("invalid JSON: ") + ex.what());
  }
  if (!parsed) return fail(sax.error().empty() ? std::string("invalid JSON") : sax.error());
  return root;
}

std::optional<std::uint64_t> json_u64(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace rz::account
