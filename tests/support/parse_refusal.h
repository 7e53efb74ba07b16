// Tables of texts a reader refuses: a part of what stops it, and the place where.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "core/parse_error.h"

namespace rz {

inline void PrintTo(const TextPosition& at, std::ostream* out) {
  *out << "{offset " << at.offset << ", line " << at.line << ", column " << at.column << "}";
}

namespace test {

struct Refusal {
  const char* name;
  std::string text;
  std::string what;                // what stops the reader, or a part of it
  std::optional<TextPosition> at;  // offset, line, column; none where the reader names no place
};

// How much of what stops the reader a case's `what` is.
enum class What { Part, Whole };

// That `result`, what a reader answered for `refusal.text`, refuses it as the case says.
template <class T>
void expect_refusal(const ParseResult<T>& result, const Refusal& refusal, What what = What::Part) {
  ASSERT_FALSE(result) << refusal.name;
  if (what == What::Whole) {
    EXPECT_EQ(result.error().what, refusal.what) << refusal.name;
  } else {
    EXPECT_NE(result.error().what.find(refusal.what), std::string::npos)
        << refusal.name << ": " << result.error().text();
  }
  EXPECT_EQ(result.error().at, refusal.at) << refusal.name << ": " << result.error().text();
}

}  // namespace test
}  // namespace rz
