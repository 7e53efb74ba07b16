#include "lib/args.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace rz::lib {
namespace {

// Shortest text that reads back as the same double, written the way the JSON reader writes
// it: "1.5", "100.0", "1e20", "1.5e-7", "0.0001", "-0.0".
std::string float_text(double value) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string text(buffer, end);  // "-d.ddde+XX"
  std::string sign;
  if (!text.empty() && text.front() == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  auto e = text.find('e');
  if (e == std::string::npos) return sign + text;  // not finite; never read from JSON
  std::string digits = text.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point
  int exponent = std::stoi(text.substr(e + 1));
  if (digits == "0") return sign + "0.0";
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // 10^(kk-1) <= |value| < 10^kk
  const int k = kk - length;    // exponent of the last digit
  if (k >= 0 && kk <= 16) return sign + digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
  if (kk > 0 && kk <= 16) return sign + digits.substr(0, kk) + "." + digits.substr(kk);
  if (kk > -5 && kk <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
  std::string mantissa = length == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
  return sign + mantissa + "e" + std::to_string(kk - 1);
}

bool in_ranges(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
  for (const auto& [low, high] : ranges) {
    if (c >= low && c <= high) return true;
  }
  return false;
}

// Characters the reader writes as \u{...}: controls, separators and spaces other than the ASCII
// space, format characters, private use, noncharacters, and the common combining marks.
bool escaped_as_code_point(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  if (c < 0x7f) return false;
  if ((c & 0xfffe) == 0xfffe) return true;
  return in_ranges(
      c, {
             {0xa0, 0xa0},        {0xad, 0xad},       {0x300, 0x36f},     {0x600, 0x605},     {0x61c, 0x61c},
             {0x6dd, 0x6dd},      {0x70f, 0x70f},     {0x890, 0x891},     {0x8e2, 0x8e2},     {0x1680, 0x1680},
             {0x180e, 0x180e},    {0x1ab0, 0x1aff},   {0x1dc0, 0x1dff},   {0x2000, 0x200f},   {0x2028, 0x202f},
             {0x205f, 0x2064},    {0x2066, 0x206f},   {0x20d0, 0x20f0},   {0x3000, 0x3000},   {0x302a, 0x302f},
             {0x3099, 0x309a},    {0xe000, 0xf8ff},   {0xfdd0, 0xfdef},   {0xfe00, 0xfe0f},   {0xfe20, 0xfe2f},
             {0xfeff, 0xfeff},    {0xfff0, 0xfffb},   {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f},
             {0x1bca0, 0x1bca3},  {0x1d173, 0x1d17a}, {0xe0001, 0xe0001}, {0xe0020, 0xe007f}, {0xe0100, 0xe01ef},
             {0xf0000, 0x10ffff},
         });
}

// Decodes one UTF-8 sequence at `i`; a malformed byte reads as U+FFFD.
char32_t next_code_point(const std::string& s, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(s[at]); };
  const unsigned char lead = byte(i);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || i + length > s.size()) {
    ++i;
    return 0xfffd;
  }
  char32_t c = length == 1 ? lead : lead & (0x7f >> length);
  for (std::size_t n = 1; n < length; ++n) {
    if ((byte(i + n) & 0xc0) != 0x80) {
      ++i;
      return 0xfffd;
    }
    c = (c << 6) | (byte(i + n) & 0x3f);
  }
  i += length;
  return c;
}

// How many characters of a text of the caller's a failure quotes: enough to recognise it,
// and a text of any length still gives a short line.
constexpr std::size_t QUOTED_CHARACTERS = 64;
constexpr std::string_view CUT_MARK = "…";

// The byte length of the first QUOTED_CHARACTERS characters of `s`.
std::size_t quoted_length(const std::string& s) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < QUOTED_CHARACTERS && i < s.size(); ++n) next_code_point(s, i);
  return i;
}

// The start of a text, marked as cut when it goes on.
std::string shortened(const std::string& s) {
  const std::size_t length = quoted_length(s);
  return length < s.size() ? s.substr(0, length) + std::string(CUT_MARK) : s;
}

// A string as the reader quotes it: in double quotes, with \0 \t \r \n \\ \" and \u{hex}
// escapes; everything else, Chinese text included, as it is. A long one is cut short.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  const std::size_t length = quoted_length(s);
  for (std::size_t i = 0; i < length;) {
    const std::size_t start = i;
    const char32_t c = next_code_point(s, i);
    switch (c) {
      case 0: out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      default: break;
    }
    if (escaped_as_code_point(c)) {
      char hex[16];
      auto end = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16).ptr;
      out += "\\u{" + std::string(hex, end) + "}";
    } else if (c == 0xfffd && s.compare(start, 3, "\xef\xbf\xbd") != 0) {
      out += "\xef\xbf\xbd";
    } else {
      out.append(s, start, i - start);
    }
  }
  if (length < s.size()) out += CUT_MARK;
  return out + "\"";
}

// `a`, `a` or `b`, one of `a`, `b`, `c`
std::string expected_names(const std::vector<std::string_view>& names) {
  auto tick = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  if (names.size() == 1) return tick(names[0]);
  if (names.size() == 2) return tick(names[0]) + " or " + tick(names[1]);
  std::string text = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + tick(names[i]);
  return text;
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + quoted(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
  }
  return "value";
}

const Json* Args::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end()) return nullptr;
  return &*it;
}

std::string Args::invalid(std::string_view key, std::string_view description) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(description);
}

std::string arguments_too_deep_message(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: recursion limit exceeded";
}

std::string Args::missing(std::string_view key) const {
  return invalid(key, "command " + command_ + " missing required key " + std::string(key));
}

Result<std::string> Args::string(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return fail(missing(key));
  if (!value->is_string()) return fail(invalid(key, invalid_type(*value, "a string")));
  return value->get<std::string>();
}

Result<catalog::AppId> Args::app_id(std::string_view key) const { return catalog::AppId(RZ_TRY(string(key))); }

Result<std::optional<catalog::Site>> Args::site(std::string_view key) const {
  return catalog::parse_site(RZ_TRY(string(key)));
}

Result<bool> Args::boolean(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return fail(missing(key));
  if (!value->is_boolean()) return fail(invalid(key, invalid_type(*value, "a boolean")));
  return value->get<bool>();
}

Result<std::optional<std::string>> Args::optional_text(std::string_view key, std::string_view expected) const {
  const Json* value = find(key);
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return fail(invalid(key, invalid_type(*value, expected)));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  return optional_text(key, "a string");
}

Result<std::optional<std::string>> Args::optional_path(std::string_view key) const {
  return optional_text(key, "path string");
}

Result<std::string> Args::one_of(std::string_view key, const std::vector<std::string_view>& names) const {
  const Json* value = find(key);
  if (!value) return fail(missing(key));
  std::string name;
  const Json* content = nullptr;
  if (value->is_string()) {
    name = value->get<std::string>();
  } else if (value->is_object()) {
    if (value->size() != 1) {
      return fail(invalid(key, "invalid value: map, expected map with a single key"));
    }
    name = value->begin().key();
    content = &value->begin().value();
  } else {
    return fail(invalid(key, invalid_type(*value, "string or map")));
  }
  bool known = false;
  for (auto candidate : names) known = known || name == candidate;
  if (!known) {
    return fail(invalid(key, "unknown variant `" + shortened(name) + "`, expected " + expected_names(names)));
  }
  if (content && !content->is_null()) return fail(invalid(key, invalid_type(*content, "unit")));
  return name;
}

}  // namespace rz::lib
