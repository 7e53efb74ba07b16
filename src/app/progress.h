// The "download-progress" event that every long operation reports through.
#pragma once

#include <optional>
#include <string_view>

#include "app/app_handle.h"
#include "core/json.h"

namespace rz::app {

inline constexpr std::string_view DOWNLOAD_PROGRESS_EVENT = "download-progress";

// {"id","percent","phase","stage"} in that (byte) order; a non-finite percent is null.
Value download_progress_payload(std::string_view id, std::string_view stage, std::optional<double> percent,
                                std::optional<std::string_view> phase);

// Emits the event to the whole application. Never fails, never blocks on the page.
void emit_download_progress(const AppHandle& app, std::string_view id, std::string_view stage,
                            std::optional<double> percent = std::nullopt,
                            std::optional<std::string_view> phase = std::nullopt);

}  // namespace rz::app
