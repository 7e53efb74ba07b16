// Result<T>: a value, or the message text to show the user (Chinese, one sentence).
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace rz {

template <class T>
using Result = std::expected<T, std::string>;

using Status = Result<void>;

// The failure side of a Result: `return fail("未找到应用，请刷新应用中心。");`
inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

inline Status ok() { return {}; }

}  // namespace rz

// Propagates a failure from an expression yielding a Result (or any std::expected whose failure
// the function's own result takes, a typed one included); yields its value otherwise.
#define RZ_TRY(expr)                                                                  \
  __extension__({                                                                     \
    auto&& rz_try_result_ = (expr);                                                   \
    if (!rz_try_result_) return ::std::unexpected(std::move(rz_try_result_).error()); \
    std::move(rz_try_result_).value();                                                \
  })

// Same for a Result<void>, as a statement.
#define RZ_CHECK(expr)                                                                    \
  do {                                                                                    \
    auto&& rz_check_result_ = (expr);                                                     \
    if (!rz_check_result_) return ::std::unexpected(std::move(rz_check_result_).error()); \
  } while (0)
