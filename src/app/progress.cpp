#include "app/progress.h"

#include <cmath>

namespace rz::app {

Value download_progress_payload(std::string_view id, std::string_view stage, std::optional<double> percent,
                                std::optional<std::string_view> phase) {
  Value payload = Value::object();
  payload["id"] = std::string(id);
  if (percent && std::isfinite(*percent)) {
    payload["percent"] = *percent;
  } else {
    payload["percent"] = nullptr;
  }
  if (phase) {
    payload["phase"] = std::string(*phase);
  } else {
    payload["phase"] = nullptr;
  }
  payload["stage"] = std::string(stage);
  return payload;
}

void emit_download_progress(const AppHandle& app, std::string_view id, std::string_view stage,
                            std::optional<double> percent, std::optional<std::string_view> phase) {
  try {
    app.emit(DOWNLOAD_PROGRESS_EVENT, download_progress_payload(id, stage, percent, phase));
  } catch (...) {
    // A lost progress event is replaced by the next one.
  }
}

}  // namespace rz::app
