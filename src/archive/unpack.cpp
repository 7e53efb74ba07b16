#include "archive/unpack.h"

#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/tar_reader.h"
#include "archive/xz_reader.h"
#include "platform/path_text.h"

namespace rz::archive {

namespace fs = std::filesystem;

namespace {

using Parts = std::vector<std::string>;

ArchiveError unsafe(const std::string& name, const std::string& why) {
  return {ArchiveErrorKind::Unsafe, "entry \"" + name + "\": " + why};
}

std::string joined(const Parts& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

// The components of an entry name: no absolute names, no "..", no backslashes (a separator
// elsewhere), no NUL; "." and empty components are dropped.
std::expected<Parts, ArchiveError> entry_parts(const std::string& name) {
  if (name.empty()) return std::unexpected(unsafe(name, "empty name"));
  if (name.front() == '/') return std::unexpected(unsafe(name, "absolute name"));
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) {
    return std::unexpected(unsafe(name, "backslash or NUL in the name"));
  }
  Parts parts;
  std::size_t pos = 0;
  while (pos <= name.size()) {
    std::size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::unexpected(unsafe(name, "\"..\" in the name"));
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return std::unexpected(unsafe(name, "empty name"));
  return parts;
}

struct PendingLink {
  std::string name;
  Parts parts;
  std::string target;
};

class Unpacker {
 public:
  Unpacker(fs::path dest, const std::atomic<bool>* cancel) : dest_(std::move(dest)), cancel_(cancel) {}

  ArchiveResult run(const fs::path& archive) {
    XzReader xz(archive);
    TarReader tar(xz);
    for (;;) {
      if (cancel_ && cancel_->load()) return std::unexpected(ArchiveError{ArchiveErrorKind::Cancelled, "cancelled"});
      auto entry = tar.next();
      if (!entry) return std::unexpected(ArchiveError{ArchiveErrorKind::Corrupt, entry.error()});
      if (!*entry) break;
      if (auto r = take(**entry, tar); !r) return r;
    }
    for (const auto& link : links_) {
      if (auto r = make_link(link); !r) return r;
    }
    return {};
  }

 private:
  ArchiveResult take(const TarEntry& e, TarReader& tar) {
    // "." or "./" names the folder itself (archives made with `tar -C dir .` start with it).
    if (e.type == TarType::Directory && (e.name == "." || e.name == "./")) return {};
    auto parts = entry_parts(e.name);
    if (!parts) return std::unexpected(parts.error());
    std::string key = joined(*parts);
    // Nothing may live below a link, so that no write ever passes through one.
    for (std::size_t n = 1; n < parts->size(); ++n) {
      Parts prefix(parts->begin(), parts->begin() + static_cast<std::ptrdiff_t>(n));
      auto it = kinds_.find(joined(prefix));
      if (it != kinds_.end() && it->second != TarType::Directory) {
        return std::unexpected(unsafe(e.name, "lies below a link or a file of the archive"));
      }
    }
    auto seen = kinds_.find(key);
    if (seen != kinds_.end()) {
      if (seen->second == TarType::Directory && e.type == TarType::Directory) return {};
      return std::unexpected(unsafe(e.name, "appears twice"));
    }
    switch (e.type) {
      case TarType::Directory: kinds_[key] = TarType::Directory; return make_dirs(*parts, e.name);
      case TarType::Regular: kinds_[key] = TarType::Regular; return write_file(*parts, e, tar);
      case TarType::Symlink:
        if (e.link.empty()) return std::unexpected(unsafe(e.name, "link without a target"));
        kinds_[key] = TarType::Symlink;
        links_.push_back({e.name, *parts, e.link});
        return {};
      case TarType::Hardlink: return hard_link(*parts, e);
      case TarType::Other: break;
    }
    return std::unexpected(unsafe(e.name, std::string("entry type '") + e.type_flag + "' is not unpacked"));
  }

  fs::path place(const Parts& parts) const {
    fs::path p = dest_;
    for (const auto& part : parts) p /= platform::path_from_utf8(part);
    return p;
  }

  ArchiveResult io_error(const std::string& name, const std::error_code& ec) const {
    return std::unexpected(ArchiveError{ArchiveErrorKind::Io, "entry \"" + name + "\": " + ec.message()});
  }

  // Creates the missing folders of `parts` (all of it), each recorded as a folder of the archive.
  ArchiveResult make_dirs(const Parts& parts, const std::string& name) {
    fs::path p = dest_;
    Parts sofar;
    for (const auto& part : parts) {
      p /= platform::path_from_utf8(part);
      sofar.push_back(part);
      std::string key = joined(sofar);
      auto it = kinds_.find(key);
      if (it != kinds_.end() && it->second != TarType::Directory) {
        return std::unexpected(unsafe(name, "lies below a link or a file of the archive"));
      }
      std::error_code ec;
      auto st = fs::symlink_status(p, ec);
      if (st.type() == fs::file_type::directory) continue;
      if (st.type() != fs::file_type::not_found) {
        return std::unexpected(unsafe(name, "something else stands where a folder goes"));
      }
      if (!fs::create_directory(p, ec) || ec) return io_error(name, ec);
      fs::permissions(p, fs::perms(0755), ec);
      kinds_[key] = TarType::Directory;
    }
    return {};
  }

  ArchiveResult write_file(const Parts& parts, const TarEntry& e, TarReader& tar) {
    Parts parent(parts.begin(), parts.end() - 1);
    if (auto r = make_dirs(parent, e.name); !r) return r;
    fs::path p = place(parts);
    std::error_code ec;
    if (fs::symlink_status(p, ec).type() != fs::file_type::not_found) {
      return std::unexpected(unsafe(e.name, "something already stands there"));
    }
    {
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      if (!out) return std::unexpected(ArchiveError{ArchiveErrorKind::Io, "entry \"" + e.name + "\": cannot create"});
      auto r = tar.read_content([&](const char* data, std::size_t n) -> std::expected<void, std::string> {
        if (cancel_ && cancel_->load()) return std::unexpected(std::string("cancelled"));
        out.write(data, static_cast<std::streamsize>(n));
        if (!out) return std::unexpected(std::string("cannot write \"") + e.name + "\"");
        return {};
      });
      if (!r) {
        if (cancel_ && cancel_->load()) return std::unexpected(ArchiveError{ArchiveErrorKind::Cancelled, "cancelled"});
        bool write_failed = !out;
        return std::unexpected(
            ArchiveError{write_failed ? ArchiveErrorKind::Io : ArchiveErrorKind::Corrupt, r.error()});
      }
      out.close();
      if (!out) return std::unexpected(ArchiveError{ArchiveErrorKind::Io, "entry \"" + e.name + "\": cannot write"});
    }
    fs::permissions(p, fs::perms((e.mode & 0100) ? 0755 : 0644), ec);
    if (ec) return io_error(e.name, ec);
    return {};
  }

  // A hard link names an earlier regular file of the archive; it becomes a copy of it.
  ArchiveResult hard_link(const Parts& parts, const TarEntry& e) {
    auto target = entry_parts(e.link);
    if (!target) return std::unexpected(unsafe(e.name, "hard link target \"" + e.link + "\" leaves the folder"));
    auto it = kinds_.find(joined(*target));
    if (it == kinds_.end() || it->second != TarType::Regular) {
      return std::unexpected(unsafe(e.name, "hard link target \"" + e.link + "\" is no earlier file of the archive"));
    }
    Parts parent(parts.begin(), parts.end() - 1);
    if (auto r = make_dirs(parent, e.name); !r) return r;
    std::error_code ec;
    fs::path p = place(parts);
    if (fs::symlink_status(p, ec).type() != fs::file_type::not_found) {
      return std::unexpected(unsafe(e.name, "something already stands there"));
    }
    fs::copy_file(place(*target), p, fs::copy_options::none, ec);
    if (ec) return io_error(e.name, ec);
    kinds_[joined(parts)] = TarType::Regular;
    return {};
  }

  // A link is made only when its target, walked from the link's folder one component at a
  // time, stays inside the folder and never passes through another link of the archive (whose
  // own target could lead elsewhere).
  ArchiveResult make_link(const PendingLink& link) {
    const std::string& t = link.target;
    if (t.front() == '/' || t.find('\\') != std::string::npos || t.find('\0') != std::string::npos) {
      return std::unexpected(unsafe(link.name, "link target \"" + t + "\" leaves the folder"));
    }
    Parts steps;
    for (std::size_t pos = 0; pos <= t.size();) {
      std::size_t slash = t.find('/', pos);
      if (slash == std::string::npos) slash = t.size();
      std::string part = t.substr(pos, slash - pos);
      pos = slash + 1;
      if (!part.empty() && part != ".") steps.push_back(std::move(part));
    }
    Parts at(link.parts.begin(), link.parts.end() - 1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (steps[i] == "..") {
        if (at.empty()) return std::unexpected(unsafe(link.name, "link target \"" + t + "\" leaves the folder"));
        at.pop_back();
        continue;
      }
      at.push_back(steps[i]);
      auto it = kinds_.find(joined(at));
      bool through = i + 1 < steps.size();
      if (through && it != kinds_.end() && it->second != TarType::Directory) {
        return std::unexpected(unsafe(link.name, "link target \"" + t + "\" passes through another link"));
      }
    }
    Parts parent(link.parts.begin(), link.parts.end() - 1);
    if (auto r = make_dirs(parent, link.name); !r) return r;
    std::error_code ec;
    fs::path p = place(link.parts);
    if (fs::symlink_status(p, ec).type() != fs::file_type::not_found) {
      return std::unexpected(unsafe(link.name, "something already stands there"));
    }
    fs::create_symlink(platform::path_from_utf8(t), p, ec);
    if (ec) return io_error(link.name, ec);
    return {};
  }

  fs::path dest_;
  const std::atomic<bool>* cancel_;
  std::map<std::string, TarType> kinds_;  // every name the archive made, by its joined components
  std::vector<PendingLink> links_;
};

}  // namespace

ArchiveResult unpack_tar_xz(const fs::path& archive, const fs::path& dest, const std::atomic<bool>* cancel) {
  std::error_code ec;
  if (dest.has_parent_path()) fs::create_directories(dest.parent_path(), ec);
  if (!fs::create_directory(dest, ec)) {
    return std::unexpected(ArchiveError{
        ArchiveErrorKind::Io,
        "cannot create the folder " + platform::utf8_from_path(dest) + (ec ? ": " + ec.message() : ": it exists")});
  }
  fs::permissions(dest, fs::perms(0755), ec);
  auto result = Unpacker(dest, cancel).run(archive);
  if (!result) fs::remove_all(dest, ec);
  return result;
}

bool links_stay_inside(const fs::path& root) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_error;
    if (!it->is_symlink(kind_error)) continue;
    fs::path target = fs::read_symlink(it->path(), kind_error);
    if (kind_error || target.is_absolute()) return false;
    fs::path resolved = (it->path().parent_path().lexically_relative(root) / target).lexically_normal();
    if (resolved.empty() || *resolved.begin() == "..") return false;
  }
  return !ec;
}

}  // namespace rz::archive
