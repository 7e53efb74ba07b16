// TOML dates and times: offset and local date-times, local dates and local times.
#include "config/documents/toml_parser.h"

namespace rz::config::toml {

namespace {
// Fractional seconds beyond this many digits are refused: readers differ on such a text (some
// stop at 64 digits), and precision past nanoseconds is dropped anyway.
constexpr std::size_t MAX_FRACTION_DIGITS = 64;
}  // namespace

bool Parser::fixed_digits(std::size_t n, int& out) {
  if (pos_ + n > s_.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_digit(s_[pos_ + i])) return false;
    out = out * 10 + (s_[pos_ + i] - '0');
  }
  pos_ += n;
  return true;
}

bool Parser::expect(char c) {
  if (pos_ < s_.size() && s_[pos_] == c) {
    ++pos_;
    return true;
  }
  return false;
}

bool Parser::time() {
  int h, m, sec;
  if (!fixed_digits(2, h) || !expect(':') || !fixed_digits(2, m) || !expect(':') || !fixed_digits(2, sec)) {
    return false;
  }
  // A leap second (60) is refused, as the tools' own readers refuse it.
  if (h > 23 || m > 59 || sec > 59) return false;
  if (expect('.')) {
    std::size_t start = pos_;
    while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
    if (pos_ == start || pos_ - start > MAX_FRACTION_DIGITS) return false;
  }
  return true;
}

bool Parser::datetime(TomlNode& node) {
  std::size_t start = pos_;
  int y, mo, d;
  if (fixed_digits(4, y) && expect('-')) {
    if (!fixed_digits(2, mo) || !expect('-') || !fixed_digits(2, d)) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo)) return false;
    node.kind = TomlKind::LocalDate;
    std::size_t date_end = pos_;
    if (pos_ < s_.size() &&
        (s_[pos_] == 'T' || s_[pos_] == 't' || (s_[pos_] == ' ' && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1])))) {
      ++pos_;
      if (!time()) {
        if (s_[date_end] != ' ') return false;
        pos_ = date_end;
      } else {
        node.kind = TomlKind::LocalDateTime;
        if (expect('Z') || expect('z')) {
          node.kind = TomlKind::OffsetDateTime;
        } else if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
          ++pos_;
          int oh, om;
          if (!fixed_digits(2, oh) || !expect(':') || !fixed_digits(2, om) || oh > 23 || om > 59) return false;
          node.kind = TomlKind::OffsetDateTime;
        }
      }
    }
    node.text = std::string(s_.substr(start, pos_ - start));
    return true;
  }
  pos_ = start;
  if (pos_ + 2 < s_.size() && is_digit(s_[pos_]) && is_digit(s_[pos_ + 1]) && s_[pos_ + 2] == ':') {
    if (!time()) return false;
    node.kind = TomlKind::LocalTime;
    node.text = std::string(s_.substr(start, pos_ - start));
    return true;
  }
  return false;
}

}  // namespace rz::config::toml
