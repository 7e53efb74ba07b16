// Message texts shared by many commands.
#pragma once

namespace rz::app {

// Another long operation holds the job permit.
inline constexpr const char* BUSY_MESSAGE = "有其他任务正在执行，请稍后再试。";
// A blocking job ended without a result; the workspace lock is broken.
inline constexpr const char* INTERRUPTED_MESSAGE = "操作被中断，请重新检测。";
// A configuration operation ended by an exception earlier in this process, which may have left
// the files half-way (the configuration lock is broken).
inline constexpr const char* RESTART_AND_RETRY_MESSAGE = "请重启 Razozuz 再试";
// A command body threw or went away without answering.
inline constexpr const char* FAILED_MESSAGE = "操作失败，请稍后重试。";

}  // namespace rz::app
