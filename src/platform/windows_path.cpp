#include "platform/windows_path.h"

#include <vector>

namespace rz::platform {
namespace {

template <class Char>
bool is_separator(Char c) {
  return c == Char('\\') || c == Char('/');
}

template <class Char>
bool is_ascii_letter(Char c) {
  return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z'));
}

// The end of the name that starts at `from`: the next separator or the end of the text.
template <class Char>
std::size_t name_end(std::basic_string_view<Char> path, std::size_t from, bool backslash_only) {
  std::size_t i = from;
  while (i < path.size() && !(backslash_only ? path[i] == Char('\\') : is_separator(path[i]))) ++i;
  return i;
}

// "server\share" from `from`; the end of the share, or 0 when either name is missing.
template <class Char>
std::size_t share_end(std::basic_string_view<Char> path, std::size_t from, bool backslash_only) {
  const std::size_t server = name_end(path, from, backslash_only);
  if (server == from || server >= path.size()) return 0;
  const std::size_t share = name_end(path, server + 1, backslash_only);
  return share == server + 1 ? 0 : share;
}

template <class Char>
WindowsRoot verbatim_root(std::basic_string_view<Char> path) {
  const auto rest = path.substr(4);
  if (rest.size() >= 4 && rest[0] == Char('U') && rest[1] == Char('N') && rest[2] == Char('C') &&
      rest[3] == Char('\\')) {
    if (std::size_t end = share_end(path, 8, true)) return {WindowsPrefix::VerbatimUnc, end};
    return {};
  }
  if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == Char(':')) return {WindowsPrefix::VerbatimDisk, 6};
  const std::size_t end = name_end(path, 4, true);
  if (end == 4) return {};
  return {WindowsPrefix::Verbatim, end};
}

}  // namespace

template <class Char>
WindowsRoot windows_root(std::basic_string_view<Char> path) {
  if (path.size() >= 4 && path[0] == Char('\\') && path[1] == Char('\\') && path[2] == Char('?') &&
      path[3] == Char('\\'))
    return verbatim_root(path);
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    // "\\.\name" and "//?/name" are the device namespace.
    if (path.size() >= 4 && (path[2] == Char('.') || path[2] == Char('?')) && is_separator(path[3])) {
      const std::size_t end = name_end(path, 4, false);
      if (end == 4) return {};
      return {WindowsPrefix::Device, end};
    }
    if (std::size_t end = share_end(path, 2, false)) return {WindowsPrefix::Unc, end};
    return {};
  }
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == Char(':')) return {WindowsPrefix::Disk, 2};
  return {};
}

template WindowsRoot windows_root<char>(std::basic_string_view<char>);
template WindowsRoot windows_root<wchar_t>(std::basic_string_view<wchar_t>);

bool windows_path_is_absolute(std::string_view path) {
  const WindowsRoot root = windows_root(path);
  switch (root.prefix) {
    case WindowsPrefix::None: return false;
    case WindowsPrefix::Disk: return root.length < path.size() && is_separator(path[root.length]);
    case WindowsPrefix::VerbatimDisk: return root.length < path.size() && path[root.length] == '\\';
    case WindowsPrefix::Unc:
    case WindowsPrefix::Device:
    case WindowsPrefix::Verbatim:
    case WindowsPrefix::VerbatimUnc: break;
  }
  return true;
}

namespace {

bool is_verbatim(WindowsPrefix prefix) {
  return prefix == WindowsPrefix::Verbatim || prefix == WindowsPrefix::VerbatimDisk ||
         prefix == WindowsPrefix::VerbatimUnc;
}

// The names after the root with "." dropped and ".." taking away the name before it; at the
// root a ".." goes (there is nothing above it), in a relative path it stays.
std::vector<std::wstring_view> folded_names(std::wstring_view path, std::size_t from, bool rooted) {
  std::vector<std::wstring_view> names;
  for (std::size_t i = from; i < path.size();) {
    while (i < path.size() && is_separator(path[i])) ++i;
    const std::size_t end = name_end(path, i, false);
    const std::wstring_view name = path.substr(i, end - i);
    i = end;
    if (name.empty() || name == L".") continue;
    if (name == L"..") {
      if (!names.empty() && names.back() != L"..") {
        names.pop_back();
        continue;
      }
      if (rooted) continue;
    }
    names.push_back(name);
  }
  return names;
}

// The prefix with "\" for every separator in it.
std::wstring prefix_text(std::wstring_view path, const WindowsRoot& root) {
  std::wstring out(path.substr(0, root.length));
  for (auto& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

}  // namespace

std::wstring windows_normal_path(std::wstring_view path) {
  const WindowsRoot root = windows_root(path);
  if (is_verbatim(root.prefix)) return std::wstring(path);
  const bool rooted = root.length < path.size() && is_separator(path[root.length]);
  // A share or a device has its root even where no separator follows.
  const bool at_root = rooted || root.prefix == WindowsPrefix::Unc || root.prefix == WindowsPrefix::Device;
  std::wstring out = prefix_text(path, root);
  if (rooted) out += L'\\';
  const auto names = folded_names(path, root.length, at_root);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0 || (at_root && !rooted)) out += L'\\';
    out += names[i];
  }
  if (!names.empty() && is_separator(path.back())) out += L'\\';
  if (out.empty()) out = L".";
  return out;
}

std::wstring windows_long_path(std::wstring_view path) {
  if (path.size() < WINDOWS_SHORT_PATH_LIMIT) return std::wstring(path);
  const WindowsRoot root = windows_root(path);
  const bool rooted = root.length < path.size() && is_separator(path[root.length]);
  // Relative, rooted and drive-relative paths depend on the current folder, and the device and
  // verbatim forms are handed on as they are already.
  if (!(root.prefix == WindowsPrefix::Disk && rooted) && root.prefix != WindowsPrefix::Unc) return std::wstring(path);
  const std::wstring normal = windows_normal_path(path);
  if (root.prefix == WindowsPrefix::Disk) return L"\\\\?\\" + normal;
  return L"\\\\?\\UNC" + normal.substr(1);
}

}  // namespace rz::platform
