// Message texts shared by many commands, and those of the commands that belong to no subsystem
// (the window, the opener).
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
// The install guide's window could not leave the top it was kept on.
inline constexpr const char* CANNOT_UNPIN_MESSAGE = "无法取消置顶";
// The system's opener did not take a web address.
inline constexpr const char* CANNOT_OPEN_BROWSER_MESSAGE = "无法打开默认浏览器。";

}  // namespace rz::app
