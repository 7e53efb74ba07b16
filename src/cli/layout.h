// How npm lays out a global prefix on a platform, and how that platform writes PATH. Linux:
// PREFIX/lib/node_modules/<package> with PREFIX/bin/<bin> as relative symbolic links into it.
// Windows: PREFIX\node_modules\<package> with the shims <bin>.cmd, <bin>.ps1 and <bin> in PREFIX.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace rz::cli {

using std::filesystem::path;

class NpmLayout {
 public:
  virtual ~NpmLayout() = default;

  // Suffixes a command file may carry, in search order.
  virtual std::vector<std::string> command_suffixes() const = 0;
  // The folder of the prefix that holds the commands.
  virtual path bin_dir(const path& prefix) const = 0;
  // The prefix whose command folder is `dir`.
  virtual std::optional<path> prefix_of_bin_dir(const path& dir) const = 0;
  // The folder of the prefix that holds the packages.
  virtual path modules_dir(const path& prefix) const = 0;
  // The files npm creates in the command folder for one command, in swap order.
  virtual std::vector<std::string> shim_names(std::string_view bin) const = 0;

  // PATH as the platform writes it: the entries of a value, and a value from folders (absent
  // when a folder cannot be written into PATH).
  virtual std::vector<std::string> split_path(std::string_view value) const = 0;
  virtual std::optional<std::string> join_path(const std::vector<path>& dirs) const = 0;
  virtual bool is_absolute(std::string_view entry) const = 0;

  // Whether a found command is npm's shim (or link) at all, and whether it is one of `package`.
  virtual bool is_shim(const path& command) const = 0;
  virtual bool is_npm_shim(const path& command, std::string_view package) const = 0;
  // Whether a file that npm made in the command folder (any of `shim_names`) belongs to
  // `package`, so that an update may replace it.
  virtual bool owned_by_package(const path& file, std::string_view package) const = 0;
  // Whether the staged command file `file` is of the form npm makes on this platform.
  virtual bool is_staged_command(const path& file) const = 0;
  // Whether a resolved entry file is a native program, started directly rather than by Node.js.
  virtual bool is_native_program(const path& file) const = 0;

  // The per-user npm prefix, and the folders where Node.js and global commands usually live.
  virtual path user_prefix(const platform::Environment& env, const path& home) const = 0;
  virtual void append_known_dirs(const platform::Environment& env, const path& home, std::vector<path>& dirs) const = 0;
};

// The layout of the platform the program runs on.
const NpmLayout& native_layout();

// True when `text`, with every "\" read as "/", names a file inside the package's folder of a
// node_modules folder ("node_modules/<package>/").
bool names_package_file(std::string_view text, std::string_view package);

class LinuxLayout final : public NpmLayout {
 public:
  std::vector<std::string> command_suffixes() const override { return {""}; }
  path bin_dir(const path& prefix) const override { return prefix / "bin"; }
  std::optional<path> prefix_of_bin_dir(const path& dir) const override;
  path modules_dir(const path& prefix) const override { return prefix / "lib" / "node_modules"; }
  std::vector<std::string> shim_names(std::string_view bin) const override { return {std::string(bin)}; }
  std::vector<std::string> split_path(std::string_view value) const override;
  std::optional<std::string> join_path(const std::vector<path>& dirs) const override;
  bool is_absolute(std::string_view entry) const override { return !entry.empty() && entry[0] == '/'; }
  bool is_shim(const path& command) const override;
  bool is_npm_shim(const path& command, std::string_view package) const override;
  bool owned_by_package(const path& file, std::string_view package) const override {
    return is_npm_shim(file, package);
  }
  bool is_staged_command(const path& file) const override;
  bool is_native_program(const path& file) const override;
  path user_prefix(const platform::Environment& env, const path& home) const override;
  void append_known_dirs(const platform::Environment& env, const path& home, std::vector<path>& dirs) const override;
};

// The Windows rules as text, for the Windows build (and tested here on strings).
class WindowsLayout final : public NpmLayout {
 public:
  std::vector<std::string> command_suffixes() const override { return {".exe", ".cmd"}; }
  path bin_dir(const path& prefix) const override { return prefix; }
  std::optional<path> prefix_of_bin_dir(const path& dir) const override { return dir; }
  path modules_dir(const path& prefix) const override { return prefix / "node_modules"; }
  std::vector<std::string> shim_names(std::string_view bin) const override;
  std::vector<std::string> split_path(std::string_view value) const override;
  std::optional<std::string> join_path(const std::vector<path>& dirs) const override;
  bool is_absolute(std::string_view entry) const override;
  bool is_shim(const path& command) const override;
  bool is_npm_shim(const path& command, std::string_view package) const override;
  bool owned_by_package(const path& file, std::string_view package) const override;
  bool is_staged_command(const path& file) const override;
  bool is_native_program(const path& file) const override;
  path user_prefix(const platform::Environment& env, const path& home) const override;
  void append_known_dirs(const platform::Environment& env, const path& home, std::vector<path>& dirs) const override;
};

}  // namespace rz::cli
