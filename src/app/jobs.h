// The managed states that commands share: the job permit with the cancel flag, the install-guide
// pin, and the inbox of preset links that have not reached the page yet.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/data_lock.h"
#include "core/result.h"
#include "platform/known_folders.h"
#include "platform/secure_fs.h"

namespace rz::app {

// The last installer opened for an application that was absent before.
struct LastInstall {
  std::string app_id;
  std::filesystem::path installer_path;
  std::chrono::steady_clock::time_point opened_at;
};

// Lets one long operation run at a time. The permit is only ever tried, never awaited; the
// holder's guard may be moved to and released on another thread.
class Jobs {
 public:
  class Permit {
   public:
    Permit(Permit&& other) noexcept : jobs_(std::exchange(other.jobs_, nullptr)) {}
    Permit& operator=(Permit&&) = delete;
    ~Permit() {
      if (jobs_) jobs_->held_.store(false, std::memory_order_release);
    }
    // The record the permit guards; only its holder reads or writes it.
    std::optional<LastInstall>& last_install() { return jobs_->last_install_; }

   private:
    friend class Jobs;
    explicit Permit(Jobs* jobs) : jobs_(jobs) {}
    Jobs* jobs_;
  };

  // Set by `cancel_install`, cleared by the install flow when it starts; the install flow hands
  // this same flag to the download engine and the command runner, which poll it.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);

  // The permit, or absent at once when another operation holds it.
  std::optional<Permit> try_take() {
    bool expected = false;
    if (!held_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
      return std::nullopt;
    }
    return Permit(this);
  }

 private:
  std::atomic<bool> held_{false};
  std::optional<LastInstall> last_install_;
};

// The permit, or the busy message when another long operation runs.
Result<Jobs::Permit> take_job_permit(Jobs& jobs);

// A long job that reaches beyond this process (an install, the PATH repair, quitting or restarting
// a desktop application, the self-update): the permit, and the
// configuration lock's file (`config_lock`, tried without waiting), so that another of our
// processes (the window and razozuz-invoke, or two runs of either) is turned away with the busy
// message too instead of meeting this job's half-done files. A lock file that cannot be made at
// all (no usable data folder) does not stop the job.
struct LongJob {
  Jobs::Permit permit;
  DataLock::Guard across_processes;
};
Result<LongJob> take_long_job(Jobs& jobs, platform::SecureFs& fs, const platform::KnownFolders& folders);

// Whether window "main" was pinned always-on-top for an install guide. The lock is awaited.
struct InstallGuide {
  std::mutex lock;
  bool pinned = false;
};

// Preset links waiting for the page's first `startup_presets` call.
struct Inbox {
  std::mutex lock;
  // Open (a list) until the first `startup_presets` call takes it; closed (absent) afterwards.
  std::optional<std::vector<std::string>> pending = std::vector<std::string>{};
  std::atomic<bool> handed_out{false};
};

}  // namespace rz::app
