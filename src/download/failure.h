// How a road that fetches something failed, for the caller that decides what comes next: the
// Node.js runtime tries its other source after a failure of the network, and stops at once on a
// cancel or an address outside the allow-list. The message is the user's, chosen where it failed.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "core/result.h"

namespace rz::download {

enum class FetchFailure {
  Cancelled,    // the job's cancel flag
  NotOfficial,  // an address or a redirect outside the allow-list
  Network,      // no usable answer, or a body cut short
  Other,        // this machine, the checks of what came, a text that does not read
};

struct FetchError {
  FetchFailure kind = FetchFailure::Other;
  std::string message;
};

template <class T>
using FetchResult = std::expected<T, FetchError>;

inline std::unexpected<FetchError> fetch_failed(FetchFailure kind, std::string message) {
  return std::unexpected(FetchError{kind, std::move(message)});
}

// A plain result as a fetch result, its failure of `kind`.
template <class T>
FetchResult<T> of_kind(Result<T> result, FetchFailure kind) {
  if (!result) return fetch_failed(kind, std::move(result).error());
  return std::move(*result);
}

// The user's message alone, for a caller that passes the failure on without deciding on it.
template <class T>
Result<T> message_only(FetchResult<T> result) {
  if (!result) return fail(std::move(result.error().message));
  return std::move(*result);
}

}  // namespace rz::download
