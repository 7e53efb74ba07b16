// Texts for the log only. A user's message travels as a plain string (`Result`, `Status`); a
// failure text that only the log may see has this type of its own, so the compiler refuses to
// hand one where a user's message is wanted: it reaches a user only through an explicit `.text`.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace rz {

struct LogText {
  std::string text;
};

template <class T>
using LogResult = std::expected<T, LogText>;

inline std::unexpected<LogText> log_failure(std::string text) { return std::unexpected(LogText{std::move(text)}); }

}  // namespace rz
