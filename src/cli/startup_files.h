// The start-up files the user's shells read, where the PATH repair puts its block so that every
// terminal opened later finds the npm command folder: a login sh or bash, a terminal window's
// interactive bash, and zsh when the user has it.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/environment.h"

namespace rz::cli {

// In order: ~/.profile (sh, and a login bash without a file of its own); ~/.bash_profile, or
// else ~/.bash_login, when one exists (a login bash then reads it instead of ~/.profile);
// ~/.bashrc (an interactive bash that is no login shell); and ${ZDOTDIR:-~}/.zshrc when zsh is
// installed or that file exists.
std::vector<std::filesystem::path> shell_startup_files(const platform::Environment& env,
                                                       const std::filesystem::path& home);

// The file to edit for a start-up file: the file itself, or, when it is a symbolic link (a
// dotfiles folder, say), the regular file it leads to. None when a link leads nowhere usable.
std::optional<std::filesystem::path> startup_file_target(const std::filesystem::path& file);

}  // namespace rz::cli
