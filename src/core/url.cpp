// The basic URL parser and the URL serializer of the WHATWG URL Standard.
//
// The parser works on code points (the input is decoded from UTF-8, an ill-formed sequence
// standing for U+FFFD) and keeps every component in its serialized, percent-encoded form.
#include "core/url.h"

#include "core/url_encoding.h"
#include "core/url_host.h"

#include <string>
#include <vector>

namespace rz::url {

using namespace detail;

namespace {

// Decoded input reaches at most U+10FFFF, so this value can't equal a real code point. A state
// must rule it out before calling `append_percent_encoded`, which would otherwise write it as the
// escapes of U+FFFD.
constexpr char32_t END_OF_INPUT = 0xFFFFFFFF;

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_alphanumeric(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
// Adding 32 takes "A" (65) to "a" (97); code points outside A to Z pass through, non-ASCII letters
// included.
char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The URL as the parser builds it: the path as segments, the host still tagged.
struct Record {
  std::string scheme;
  std::string username;
  std::string password;
  // Absent and "" differ: `href` writes "//" for an empty host and leaves it out for an absent
  // one.
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::vector<std::string> path;  // segments, or one element holding the opaque path
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // Reads `scheme`, so a parser state must have set that before it asks; while the scheme is empty
  // the answer is false.
  bool special() const { return is_special_scheme(scheme); }
};

// Turns a finished URL back into the parser's form, so that it can serve as a base whose last
// segment can be dropped. An empty path gives no segments, while "/" gives one empty segment.
Record to_record(const Url& url) {
  Record r;
  r.scheme = url.scheme;
  r.username = url.username;
  r.password = url.password;
  r.host = url.host;
  r.port = url.port;
  r.opaque_path = url.opaque_path;
  if (url.opaque_path) {
    r.path.push_back(url.path);
  } else if (!url.path.empty()) {
    // A serialized path is "/" + segments joined with "/"; no segment holds a "/".
    std::size_t start = 1;
    // For "/a/" the first round stores "a" and moves `start` to 3, the end of the text; the second
    // finds no slash and stores "". The trailing slash thus survives as an empty last segment.
    while (true) {
      std::size_t slash = url.path.find('/', start);
      if (slash == std::string::npos) {
        r.path.push_back(url.path.substr(start));
        break;
      }
      r.path.push_back(url.path.substr(start, slash - start));
      start = slash + 1;
    }
  }
  r.query = url.query;
  r.fragment = url.fragment;
  return r;
}

// The inverse of `to_record`. The strings are moved out, so the record is spent afterwards.
// Writing "/" before each segment turns [""] into "/" and no segments into an empty path.
Url to_url(Record&& r) {
  Url url;
  url.scheme = std::move(r.scheme);
  url.username = std::move(r.username);
  url.password = std::move(r.password);
  url.host = std::move(r.host);
  url.port = r.port;
  url.opaque_path = r.opaque_path;
  if (r.opaque_path) {
    url.path = r.path.empty() ? std::string() : std::move(r.path.front());
  } else {
    for (const auto& segment : r.path) {
      url.path += '/';
      url.path += segment;
    }
  }
  url.query = std::move(r.query);
  url.fragment = std::move(r.fragment);
  return url;
}

// Two code points: an ASCII letter followed by ":" or "|".
bool is_windows_drive_letter(std::u32string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// The form in which a drive letter is stored in a path: the path state has already turned "C|"
// into "C:", so "|" is not accepted here.
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// Looks at the unread input, where the letter must fill a whole segment: "C:" and "C|/x" qualify,
// "C:x" does not.
bool starts_with_windows_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char32_t c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Only `a` is lower-cased, so `b` has to be given in lower case already.
bool equals_ignoring_ascii_case(std::u32string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}

bool is_single_dot_segment(std::u32string_view s) { return s == U"." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot_segment(std::u32string_view s) {
  return s == U".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
         equals_ignoring_ascii_case(s, "%2e%2e");
}

void shorten_path(Record& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path.front())) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

// The input with leading and trailing C0 controls and spaces stripped, and every tab and
// newline removed.
std::u32string preprocess(std::string_view input) {
  std::u32string decoded = decode_utf8_lossy(input);
  std::size_t begin = 0;
  std::size_t end = decoded.size();
  while (begin < end && decoded[begin] <= 0x20) ++begin;
  while (end > begin && decoded[end - 1] <= 0x20) --end;
  std::u32string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    char32_t c = decoded[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    out.push_back(c);
  }
  return out;
}

// The position of `basic_parse` in the grammar. Each state handles one code point per round and
// picks the state for the next.
enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// A state machine over the preprocessed code points. `buffer` collects the text of the component
// being read and has to be empty when a new component starts, with one exception: a drive letter
// handed from FileHost to Path. `base` may be null; otherwise it must stay alive during the call.
// Any failure gives nullopt, and the partly filled record is dropped.
std::optional<Record> basic_parse(std::u32string_view input, const Record* base) {
  Record url;
  State state = State::SchemeStart;
  std::u32string buffer;
  bool at_sign_seen = false;
  // Lets the ":" inside "[::1]" be part of the host instead of the start of a port.
  bool inside_brackets = false;
  // Only the first ":" separates user name from password; later ones belong to the password and
  // are escaped.
  bool password_token_seen = false;

  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(input.size());
  // Each round ends by moving one code point on, so a state that wants the next state to see the
  // same one decrements `pointer` first. `pointer` may be -1 in between, but not when `c` is read.
  for (std::ptrdiff_t pointer = 0;; ++pointer) {
    const char32_t c = pointer < size && pointer >= 0 ? input[pointer] : END_OF_INPUT;
    // The input after `c`, for looking ahead; `rest` below includes `c` itself. Both read
    // `pointer` at the time of the call, so they must be called before a state moves it.
    auto remaining = [&]() -> std::u32string_view {
      return pointer + 1 < size ? input.substr(pointer + 1) : std::u32string_view();
    };
    auto rest = [&]() -> std::u32string_view { return pointer < size ? input.substr(pointer) : std::u32string_view(); };

    switch (state) {
      case State::SchemeStart:
        if (is_ascii_alpha(c)) {
          buffer.push_back(ascii_lower(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --pointer;
        }
        break;

      case State::Scheme:
        if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(ascii_lower(c));
        } else if (c == ':') {
          url.scheme = encode_utf8(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (url.special() && base != nullptr && base->scheme == url.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (url.special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (!remaining().empty() && remaining().front() == '/') {
            state = State::PathOrAuthority;
            // Steps over the "/" just seen, so that PathOrAuthority looks at the code point after
            // it: a second "/" opens an authority, anything else starts the path.
            ++pointer;
          } else {
            url.opaque_path = true;
            // One empty element must exist, because the opaque path state appends to
            // `path.front()`.
            url.path.assign(1, std::string());
            state = State::OpaquePath;
          }
        } else {
          // No ":" ended the run, so it was no scheme ("a/b"). Setting -1 makes the next round
          // reread the input from its first code point as a relative reference.
          buffer.clear();
          state = State::NoScheme;
          pointer = -1;
        }
        break;

      case State::NoScheme:
        // An opaque path has no segments to resolve against, so such a base accepts nothing but a
        // fragment: "#x" against "mailto:a" works, "x" fails.
        if (base == nullptr || (base->opaque_path && c != '#')) {
          return std::nullopt;
        } else if (base->opaque_path && c == '#') {
          url.scheme = base->scheme;
          url.path = base->path;
          url.opaque_path = true;
          url.query = base->query;
          url.fragment = std::string();
          state = State::Fragment;
        } else if (base->scheme != "file") {
          state = State::Relative;
          --pointer;
        } else {
          state = State::File;
          --pointer;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && !remaining().empty() && remaining().front() == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++pointer;
        } else {
          state = State::Relative;
          --pointer;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::Relative:
        // Has to come before the `special()` test below, which decides whether a backslash counts
        // as a slash.
        url.scheme = base->scheme;
        if (c == '/' || (url.special() && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          // Start from everything the base has except its fragment, then override. At the end of
          // input nothing is overridden, so an empty reference gives the base without its
          // fragment.
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          } else if (c != END_OF_INPUT) {
            // A new path invalidates the base's query and last segment: "c" against "/a/b?q" keeps
            // ["a"] and yields "/a/c".
            url.query.reset();
            shorten_path(url);
            state = State::Path;
            --pointer;
          }
        }
        break;

      case State::RelativeSlash:
        if (url.special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          // The path is left out on purpose: after a single "/" the reference brings its own path
          // from the root, and only the authority is inherited.
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = State::Path;
          --pointer;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && !remaining().empty() && remaining().front() == '/') {
          ++pointer;
        } else {
          --pointer;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --pointer;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // The earlier "@" turned out to be data, so it goes back in escaped: "a@b@h" gives the
          // user name "a%40b" and the host "h". The inserted "%" is not escaped again, as it is in
          // no encode set.
          if (at_sign_seen) buffer.insert(0, U"%40");
          at_sign_seen = true;
          for (char32_t code_point : buffer) {
            if (code_point == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            std::string& target = password_token_seen ? url.password : url.username;
            append_percent_encoded(target, code_point, EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == END_OF_INPUT || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // What was buffered since the last "@" is the host, not userinfo. Going back by its
          // length plus one, with the loop's increment, puts the Host state on its first code
          // point. This relies on `buffer` holding one element per code point read.
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(c);
        }
        break;

      case State::Host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          auto host = parse_host(encode_utf8(buffer), !url.special());
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::Port;
        } else if (c == END_OF_INPUT || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          // Leaves the delimiter for PathStart, which has to tell "/", "?" and "#" apart.
          --pointer;
          // A special URL needs a host here. file: may have an empty one, but it goes through
          // FileHost instead of this state.
          if (url.special() && buffer.empty()) return std::nullopt;
          auto host = parse_host(encode_utf8(buffer), !url.special());
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(c);
        }
        break;

      case State::Port:
        if (is_ascii_digit(c)) {
          buffer.push_back(c);
        } else if (c == END_OF_INPUT || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char32_t digit : buffer) {
              port = port * 10 + (digit - '0');
              // Checking after each digit keeps `port` below 655360 before the test, so it cannot
              // overflow however many digits follow. Leading zeros are harmless: "00080" is 80.
              if (port > 65535) return std::nullopt;
            }
            auto fallback = default_port(url.scheme);
            if (fallback && *fallback == port) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --pointer;
        } else {
          return std::nullopt;
        }
        break;

      case State::File:
        url.scheme = "file";
        url.host = std::string();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base != nullptr && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          } else if (c != END_OF_INPUT) {
            url.query.reset();
            // A reference that names its own drive replaces the base's path entirely; otherwise
            // only the last segment goes, as in the Relative state.
            if (!starts_with_windows_drive_letter(rest())) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = State::Path;
            --pointer;
          }
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base != nullptr && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_windows_drive_letter(rest()) && !base->path.empty() &&
                is_normalized_windows_drive_letter(base->path.front())) {
              url.path.push_back(base->path.front());
            }
          }
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileHost:
        if (c == END_OF_INPUT || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (is_windows_drive_letter(buffer)) {
            // The buffer is kept: the path state takes it as the first segment.
            state = State::Path;
          } else if (buffer.empty()) {
            url.host = std::string();
            state = State::PathStart;
          } else {
            auto host = parse_host(encode_utf8(buffer), !url.special());
            if (!host) return std::nullopt;
            if (*host == "localhost") host->clear();
            url.host = std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(c);
        }
        break;

      case State::PathStart:
        if (url.special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          url.query = std::string();
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::Fragment;
        } else if (c != END_OF_INPUT) {
          state = State::Path;
          if (c != '/') --pointer;
        }
        break;

      case State::Path:
        if (c == END_OF_INPUT || c == '/' || (url.special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (url.special() && c == '\\');
          // Dot segments are resolved as they are completed. `buffer` is already percent-encoded,
          // but "%" is left alone by the encoding, so "%2e" from the input still matches.
          if (is_double_dot_segment(buffer)) {
            shorten_path(url);
            // With no slash after the dots, an empty segment keeps the trailing "/": "/a/b/.."
            // becomes "/a/", while in "/a/b/../c" the next segment takes that place.
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot_segment(buffer)) {
            if (!slash) url.path.emplace_back();
          } else {
            // Only the first segment can be a drive; "C|" is stored as "C:", the form that
            // `shorten_path` recognizes.
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url.path.push_back(encode_utf8(buffer));
          }
          buffer.clear();
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          std::string encoded;
          append_percent_encoded(encoded, c, EncodeSet::Path);
          // Printable ASCII only after encoding, so widening each char to a code point cannot
          // change its value.
          buffer.append(encoded.begin(), encoded.end());
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          url.query = std::string();
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::Fragment;
        } else if (c == ' ') {
          // A space just before "?" or "#" is encoded, so that the serialization does not end
          // the opaque path in a space that a later parse could strip.
          const auto next = remaining();
          const bool before_query_or_fragment = !next.empty() && (next.front() == '?' || next.front() == '#');
          url.path.front() += before_query_or_fragment ? "%20" : " ";
        } else if (c != END_OF_INPUT) {
          // Only controls and non-ASCII are escaped, so quotes, braces and the like stay readable
          // in "data:" and similar URLs.
          append_percent_encoded(url.path.front(), c, EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#' || c == END_OF_INPUT) {
          // The set depends on the scheme: "'" becomes "%27" in an https: query but stays as it is
          // in a non-special one.
          const EncodeSet set = url.special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
          for (char32_t code_point : buffer) append_percent_encoded(*url.query, code_point, set);
          buffer.clear();
          if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          buffer.push_back(c);
        }
        break;

      case State::Fragment:
        // Nothing ends a fragment but the end of input, so a further "#" is kept as text.
        if (c != END_OF_INPUT) append_percent_encoded(*url.fragment, c, EncodeSet::Fragment);
        break;
    }

    // Tested after the state has run, so that the end of input is itself processed once. A state
    // that stepped back from it leaves `pointer` below `size` and gives the next state its turn.
    if (pointer >= size) break;
  }

  return url;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// file: is special but has no default port, so it falls through to nullopt like unknown schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::special() const { return is_special_scheme(scheme); }

std::uint16_t Url::port_or_default() const {
  if (port) return *port;
  return default_port(scheme).value_or(0);
}

std::string Url::href_without_fragment() const {
  std::string out = scheme;
  out += ':';
  if (host) {
    out += "//";
    // The "@" is written if either part is present; a password without a user name gives ":pw@".
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out += ':';
        out += password;
      }
      out += '@';
    }
    out += *host;
    if (port) {
      out += ':';
      out += std::to_string(*port);
    }
  } else if (!opaque_path && path.size() > 1 && path[0] == '/' && path[1] == '/') {
    // Without a host, a path beginning with an empty segment would read as an authority.
    out += "/.";
  }
  out += path;
  if (query) {
    out += '?';
    out += *query;
  }
  return out;
}

std::string Url::href() const {
  std::string out = href_without_fragment();
  if (fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

std::string Url::origin() const {
  // The path of a blob: URL is itself a URL. Since only an http or https inner URL is asked for
  // its origin, the recursion goes one level deep at most.
  if (scheme == "blob") {
    auto inner = parse(path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss") {
    std::string out = scheme + "://" + host.value_or(std::string());
    if (port) out += ":" + std::to_string(*port);
    return out;
  }
  return "null";
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::host_and_port() const {
  if (!host) return {};
  if (!port) return *host;
  return *host + ":" + std::to_string(*port);
}

std::string Url::hostname() const { return host.value_or(std::string()); }

std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }

std::string Url::search() const {
  if (!query || query->empty()) return {};
  return "?" + *query;
}

std::string Url::hash() const {
  if (!fragment || fragment->empty()) return {};
  return "#" + *fragment;
}

// The base is copied into a record that lives until the parser returns, since `basic_parse` keeps
// only a pointer to it. The caller's `base` is not changed.
std::optional<Url> parse(std::string_view input, const Url* base) {
  std::optional<Record> base_record;
  if (base != nullptr) base_record = to_record(*base);
  auto record = basic_parse(preprocess(input), base_record ? &*base_record : nullptr);
  if (!record) return std::nullopt;
  return to_url(std::move(*record));
}

// The base must be absolute, being parsed without a base of its own; if it fails, `input` is not
// looked at, even when it is absolute.
std::optional<Url> parse(std::string_view input, std::string_view base) {
  auto parsed_base = parse(base);
  if (!parsed_base) return std::nullopt;
  return parse(input, &*parsed_base);
}

std::string percent_decode(std::string_view text) { return detail::percent_decode_bytes(text); }

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  // `start` may equal the size, for empty text or after a trailing "&"; the sequence is then empty
  // and the loop ends.
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view sequence = query.substr(start, amp - start);
    start = amp + 1;
    if (sequence.empty()) {
      if (amp == query.size()) break;
      continue;
    }
    std::string_view name = sequence;
    std::string_view value;
    // Splits at the first "=": "a=b=c" gives "a" and "b=c", and "a" alone gives an empty value.
    // Names may repeat; pairs keep their order.
    std::size_t eq = sequence.find('=');
    if (eq != std::string_view::npos) {
      name = sequence.substr(0, eq);
      value = sequence.substr(eq + 1);
    }
    // Runs after the splitting, so an escaped "%26" or "%3D" is data, not a separator. "+" must be
    // replaced before percent-decoding, or the "+" that "%2B" stands for would become a space.
    auto decode = [](std::string_view part) {
      std::string plus_free(part);
      for (char& ch : plus_free) {
        if (ch == '+') ch = ' ';
      }
      return encode_utf8(decode_utf8_lossy(detail::percent_decode_bytes(plus_free)));
    };
    out.emplace_back(decode(name), decode(value));
    if (amp == query.size()) break;
  }
  return out;
}

}  // namespace rz::url
