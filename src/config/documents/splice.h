// One edit of a document's text, shared by the JSON and TOML documents: `length` bytes at
// `offset` give way to `content`. Every edit of a document is a list of these in text order, so
// bytes that no splice touches are printed as they were read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rz::config {

struct Splice {
  std::size_t offset;
  std::size_t length;
  std::string content;

  // How much longer the text gets (negative: shorter).
  std::ptrdiff_t growth() const {
    return static_cast<std::ptrdiff_t>(content.size()) - static_cast<std::ptrdiff_t>(length);
  }
};

// Applies splices given in text order, from the last, which keeps the earlier offsets valid; an
// insertion made at the same offset as a later splice lands before it.
inline void apply_splices(std::string& text, const std::vector<Splice>& splices) {
  for (auto it = splices.rbegin(); it != splices.rend(); ++it) text.replace(it->offset, it->length, it->content);
}

}  // namespace rz::config
