// Installer download and staging on the real file system: folders, the security mark, the hash
// check, finalising, and that nothing stays behind after a failure or a cancel.

#include <fstream>

#include "app/app_handle.h"
#include "core/crypto.h"
#include "download/installer.h"
#include "download/messages.h"
#include "download/sources.h"
#include "download/sweep.h"
#include "download_fixture.h"
#include "platform/output_file.h"
#include "platform/system_info.h"
#include "support/fakes.h"
#include "support/file_state.h"
#include "support/temp_dir.h"

namespace rz::download {
namespace {

namespace fs = std::filesystem;

// Records events and lets a test act when a stage begins.
class HookUi final : public app::Ui {
 public:
  // Called by emit() on whichever thread emits, so a test can change state, such as setting the
  // cancel flag, at the exact moment a stage is announced.
  std::function<void(const std::string& stage)> on_stage;
  void emit(std::string_view, const Value& payload) override {
    std::string stage = payload.value("stage", "");
    {
      std::lock_guard lock(mutex_);
      stages_.push_back(stage);
      // A null percent is stored as -1, so a check for 0.0 can tell a real zero from "no percent
      // known". Both vectors are pushed under one lock and stay the same length, entry for entry.
      percents_.push_back(payload["percent"].is_null() ? -1.0 : payload["percent"].get<double>());
    }
    // The hook runs after the lock is released. The mutex is not recursive, so a hook that called
    // stages() while it was still held would deadlock.
    if (on_stage) on_stage(stage);
  }
  void emit_to(std::string_view, std::string_view, const Value&) override {}
  // Runs the posted work at once on the calling thread, so no event loop is needed and its effects
  // are visible when post() returns.
  void post(std::function<void()> fn) override { fn(); }
  app::Window* window(std::string_view) override { return nullptr; }
  LogResult<void> show_analytics_page(std::string_view) override { return {}; }
  std::vector<std::string> stages() {
    std::lock_guard lock(mutex_);
    return stages_;
  }
  std::vector<double> percents() {
    std::lock_guard lock(mutex_);
    return percents_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> stages_;
  std::vector<double> percents_;
};

// Every file and folder below `root`, relative, sorted.
std::vector<std::string> tree(const fs::path& root) {
  // A root that does not exist gives an empty list, because the error code ends the loop before
  // its first step. Tests that expect nothing left behind therefore pass both when the folder was
  // never made and when it was emptied. Folders are listed too, so a leftover empty staging folder
  // shows up.
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    out.push_back(fs::relative(it->path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// wine keeps a file's streams as files of their own beside it, which a move leaves behind.
constexpr const char* WINE_STREAMS =
    "wine keeps the Zone.Identifier stream as a file beside the installer, which a move leaves behind";

// A download mark that the file lost: the Windows security mark, or the origin mark of Linux.
const std::string MARK_FAILED = platform::os_name() == "windows" ? ZONE_MARK_FAILED : ORIGIN_MARK_FAILED;

// A file without a mark reads as an empty string, which lets a test compare the result directly
// with ZONE_MARK.
std::string mark_of(const fs::path& path) { return platform::read_zone_mark(path).value_or(std::string()); }

std::string upper(std::string s) {
  // The cast to unsigned char matters: std::toupper has undefined behaviour for negative values
  // other than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Fixture with a temporary home for both the local data folder and Downloads. Tests either run a
// whole download through download() against the local server, or call the staging and finalising
// functions directly with ports_.folders.
class Installer : public DownloadServerTest {
 protected:
  // app_ is built from ui_, ports_, runtime_ and states_, so those must be declared before it. The
  // folder paths are filled in afterwards, in the body, and the download tests expect files below
  // home_, so app_ has to see these later values.
  Installer() : app_(ui_, ports_.ports(), runtime_, states_) {
    ports_.folders.local_app_data_dir = home_.path() / "local";
    ports_.folders.downloads_dir = home_.path() / "Downloads";
  }

  // Runs one download to its end on the calling thread. The client is looked up by the same id as
  // the app, and the lookup is dereferenced unchecked, so the id must be one that download_client
  // knows.
  FetchResult<StagedInstaller> download(const std::string& url, std::optional<std::string> sha256,
                                        std::string id = "node") {
    return download_installer(app_, catalog::AppId(id), InstallerSource{url, std::move(sha256)},
                              *download_client(catalog::AppId(id)), cancel_);
  }

  test::TempDir home_;
  HookUi ui_;
  test::FakePorts ports_;
  app::Runtime runtime_;
  app::States states_;
  app::AppHandle app_;
  // Shared ownership lets a server handler keep its own copy of the flag, as the cancel case in
  // FailuresLeaveNothingBehind does.
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

// Used on both systems. The staged file's extension follows the running system and not this
// address, so on Windows the same URL still gives a ".msi".
const std::string TARBALL_URL = "https://nodejs.org/dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz";

TEST_F(Installer, NodeTarballIsStagedInDownloadsThenMovedUp) {
  const std::string blob = pattern(1 << 20);
  serve([&](const test::HttpRequest&) { return test::Reply::text(200, blob); });
  // The digest is passed in capitals here, while other tests pass sha256_hex() output unchanged.
  // Both spellings have to be accepted.
  auto staged = download(TARBALL_URL, upper(sha256_hex(blob)));
  ASSERT_TRUE(staged) << staged.error().message;
  const fs::path downloads = home_.path() / "Downloads";
  EXPECT_EQ(staged->folder().parent_path(), downloads);
  EXPECT_TRUE(staged->folder().filename().string().starts_with(".razozuz-"));
  // 9 characters of ".razozuz-" plus a 6-character suffix make 15. The sweep matches staging
  // folders by this shape, so the two must change together.
  EXPECT_EQ(staged->folder().filename().string().size(), 15u);
  // The Node.js installer of this system: the Windows installer package, or the Linux archive.
  const std::string ext = platform::os_name() == "windows" ? ".msi" : ".tar.xz";
  const std::string name = staged->path().filename().string();
  // "Node-" is 5 characters and the suffix 6, which makes the 11; with ".tar.xz" the whole name is
  // 18 long, with ".msi" 15.
  EXPECT_TRUE(name.starts_with("Node-") && name.ends_with(ext) && name.size() == 11 + ext.size()) << name;
  EXPECT_EQ(mark_of(staged->path()), ZONE_MARK);

  auto stages = ui_.stages();
  // An ASSERT, because stages[1] is read below. The least that can be seen is the opening stage,
  // one progress text and the hashing stage.
  ASSERT_GE(stages.size(), 3u);
  EXPECT_EQ(stages.front(), STAGE_DOWNLOADING);
  EXPECT_EQ(ui_.percents().front(), 0.0);
  EXPECT_EQ(stages.back(), STAGE_HASHING);
  EXPECT_TRUE(stages[1].starts_with("正在下载 · ")) << stages[1];

  // The skip ends the test here, so under wine the staging and stage checks above have still run
  // and only the finalising part is left out.
  if (test::under_wine()) GTEST_SKIP() << WINE_STREAMS;
  // The staged installer is moved from, so nothing may read it afterwards; its name was copied
  // above for the comparisons that follow.
  auto final_path = finalize_installer(ports_.folders, std::move(*staged));
  ASSERT_TRUE(final_path) << final_path.error();
  EXPECT_EQ(final_path->parent_path(), downloads);
  EXPECT_EQ(final_path->filename().string(), name);
  // One entry means that the file was moved up and its staging folder removed.
  EXPECT_EQ(tree(downloads), std::vector<std::string>{name});
  // The mark has to survive the move, since finalising must not hand over an unmarked installer.
  EXPECT_EQ(mark_of(*final_path), ZONE_MARK);
  std::ifstream in(*final_path, std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), {});
  // Compared inside EXPECT_TRUE so that a mismatch does not print a mebibyte of binary data twice.
  EXPECT_TRUE(back == blob);
}

TEST_F(Installer, FailuresLeaveNothingBehind) {
  const Blob blob = blob_of(300000);
  // The true digest of the blob. The malformed cases are cut from it: without its first digit it
  // is 63 long, and with a "g" added it is 64 long again but no longer hexadecimal.
  const std::string good = sha256_hex(*blob);
  struct Case {
    std::string name;
    std::string url;
    std::optional<std::string> sha256;
    test::Handler handler;
    std::string message;
    FetchFailure kind;
    // False for input that must be refused before any request is made: a malformed digest or an
    // address outside the allowed sources. A well-formed but wrong digest can only be found out
    // after the download, so that case expects true.
    bool contacts_server;
  };
  using enum FetchFailure;
  // Captures the blob by value, so each copy of the handler keeps the data alive for itself.
  const test::Handler whole = [blob](const test::HttpRequest&) { return test::Reply::text(200, *blob); };
  const std::vector<Case> cases = {
      {"hash differs", TARBALL_URL, std::string(64, 'a'), whole, SHA256_FAILED, Other, true},
      {"hash of 63 digits", TARBALL_URL, good.substr(1), whole, SHA256_FAILED, Other, false},
      {"hash with a g", TARBALL_URL, good.substr(1) + "g", whole, SHA256_FAILED, Other, false},
      {"plain http", "http://nodejs.org/dist/v22.12.0/x.tar.xz", std::nullopt, whole, NOT_OFFICIAL_SOURCE, NotOfficial,
       false},
      {"foreign host", "https://evil.example.com/dist/x.tar.xz", std::nullopt, whole, NOT_OFFICIAL_SOURCE, NotOfficial,
       false},
      {"not a URL", "nodejs.org/dist/x", std::nullopt, whole, NOT_OFFICIAL_SOURCE, NotOfficial, false},
      {"not found", TARBALL_URL, std::nullopt, [](const test::HttpRequest&) { return test::Reply::text(404, ""); },
       DOWNLOAD_FAILED, Network, true},
      {"empty", TARBALL_URL, std::nullopt, [](const test::HttpRequest&) { return test::Reply::text(200, ""); },
       DOWNLOAD_FAILED, Network, true},
      {"over the size limit", TARBALL_URL, std::nullopt,
       [](const test::HttpRequest&) {
         test::Reply r;
         // 2147483649 is 2 GiB plus one byte. Only the header is given and no such body exists, so
         // the refusal has to come from the announced length.
         r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 2147483649\r\n\r\n";
         return r;
       },
       INSTALLER_TOO_LARGE, Other, true},
      {"cancel during download", TARBALL_URL, std::nullopt,
       [blob, cancel = cancel_](const test::HttpRequest&) {
         // The flag is set before the reply is built, so the cancel is already pending when the
         // first bytes arrive. The reply is limited to 1000 of the 300000 bytes and then hangs, so
         // the download cannot simply complete first.
         cancel->store(true);
         test::Reply r = test::Reply::text(200, *blob);
         r.limit = 1000;
         r.hang = true;
         return r;
       },
       CANCELLED, Cancelled, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is shared by all cases and the cancel case leaves it set, so it is cleared before
    // each download.
    cancel_->store(false);
    // The server's request list grows over the whole test, so a case is judged by the growth and
    // not by the total.
    const std::size_t before = server_.requests().size();
    serve(c.handler);
    auto staged = download(c.url, c.sha256);
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().message, c.message);
    EXPECT_EQ(staged.error().kind, c.kind);
    EXPECT_EQ(server_.requests().size() > before, c.contacts_server);
    // The listing includes folders, so the staging folder must be gone as well as the partial
    // file.
    EXPECT_EQ(tree(home_.path() / "Downloads"), std::vector<std::string>{});
  }
}

TEST_F(Installer, CancelDuringHashingDeletesTheFile) {
  const std::string blob = pattern(3 << 20);
  serve([&](const test::HttpRequest&) { return test::Reply::text(200, blob); });
  // The hook runs inside emit(), so the flag is set before the downloader goes on from announcing
  // the hashing stage. The cancel therefore needs no timing or sleep.
  ui_.on_stage = [&](const std::string& stage) {
    if (stage == STAGE_HASHING) cancel_->store(true);
  };
  // The digest is the right one, so the cancel is the only thing that can make this download fail.
  auto staged = download(TARBALL_URL, sha256_hex(blob));
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().message, CANCELLED);
  EXPECT_EQ(staged.error().kind, FetchFailure::Cancelled);
  EXPECT_EQ(tree(home_.path() / "Downloads"), std::vector<std::string>{});
}

TEST_F(Installer, ThePieceRetryIsShownToTheUser) {
  // 16777217 bytes is 16 MiB plus one, large enough here for the file to be fetched in pieces.
  const Blob blob = blob_of(16777217, 21);
  const std::vector<http::Header> strong = {{"ETag", "\"x\""}};
  // Requests from byte 0 get a proper ranged reply, but a piece that starts later gets the whole
  // file with status 200. That answer is unusable as a piece, which forces the downloader back to
  // a single connection.
  serve([blob, strong](const test::HttpRequest& r) {
    auto range = requested_range(r);
    if (range && range->start > 0) return test::Reply::text(200, *blob);
    return ranged_reply(*blob, r, strong);
  });
  auto staged = download(TARBALL_URL, sha256_hex(*blob));
  ASSERT_TRUE(staged) << staged.error().message;
  auto stages = ui_.stages();
  // The fallback is announced exactly once, however many pieces were refused. The digest given
  // above also proves that the file was put together correctly after the switch.
  EXPECT_EQ(std::count(stages.begin(), stages.end(), std::string(STAGE_SINGLE_CONNECTION)), 1);
}

TEST_F(Installer, DesktopInstallersUseTheInstallersFolderWhenItIsARealFolder) {
  const fs::path base = home_.path() / "local" / "cc.razozuz.desktop";
  auto staged = stage_installer_file(ports_.folders, "WorkBuddy", ".exe");
  ASSERT_TRUE(staged) << staged.error();
  // The file's folder is the staging folder, and its parent is the shared one. No test step
  // created "Installers", so staging makes it when it is missing.
  EXPECT_EQ(staged->installer.folder().parent_path(), base / "Installers");
  EXPECT_EQ(mark_of(staged->installer.path()), ZONE_MARK);
  // The file is closed before finalising, as in the other tests here, because Windows can refuse
  // to move a file that is still open.
  staged->file.close();
  // Copied because the installer is moved into finalize_installer() on the next line.
  const fs::path path = staged->installer.path();
  auto kept = finalize_installer(ports_.folders, std::move(staged->installer));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, path);  // stays in its staging folder
  EXPECT_TRUE(fs::exists(path));

  // A ".msi" never goes there.
  auto msi = stage_installer_file(ports_.folders, "Node", ".msi");
  ASSERT_TRUE(msi);
  EXPECT_EQ(msi->installer.folder().parent_path(), home_.path() / "Downloads");
}

TEST_F(Installer, AnInstallersEntryThatIsNotARealFolderIsPassedOver) {
  const fs::path base = home_.path() / "local" / "cc.razozuz.desktop";
  // Only the parent is created, so each case can put its own kind of entry at "Installers".
  fs::create_directories(base);
  fs::create_directories(home_.path() / "elsewhere");
  struct Case {
    std::string name;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"a file", [&] { std::ofstream(base / "Installers") << "x"; }},
      {"a link to a folder", [&] { ASSERT_TRUE(test::make_link(home_.path() / "elsewhere", base / "Installers")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the entry of the previous case. For a link, remove_all deletes the link itself and
    // leaves "elsewhere" alone.
    fs::remove_all(base / "Installers");
    if (c.name == "a link to a folder" && test::under_wine()) continue;  // wine makes no links
    c.make();
    EXPECT_FALSE(installers_dir(ports_.folders));
    auto staged = stage_installer_file(ports_.folders, "ChatGPT-x64", ".msix");
    ASSERT_TRUE(staged);
    // Staging still succeeds: an unusable Installers entry sends even a ".msix" to Downloads
    // instead of failing.
    EXPECT_EQ(staged->installer.folder().parent_path(), home_.path() / "Downloads");
  }
  // Nothing was written through the link into the folder it points to.
  EXPECT_EQ(tree(home_.path() / "elsewhere"), std::vector<std::string>{});
}

TEST_F(Installer, FallbackFolderWhenDownloadsCannotBeUsed) {
  ports_.folders.downloads_dir = fs::path("relative/Downloads");
  auto staged = stage_installer_file(ports_.folders, "Node", ".msi");
  ASSERT_TRUE(staged) << staged.error();
  // The fallback is a "Downloads" folder inside the program's own data folder, not its
  // "Installers" folder.
  EXPECT_EQ(staged->installer.folder().parent_path(), home_.path() / "local" / "cc.razozuz.desktop" / "Downloads");

  // Only the last attempt's message reaches the user (a folder given relative is not used; on
  // Windows no mark could be kept for it).
  ports_.folders.local_app_data_dir = fs::path("relative/local");
  EXPECT_EQ(stage_installer_file(ports_.folders, "Node", ".msi").error(),
            platform::os_name() == "windows" ? ZONE_MARK_FAILED : INSTALLER_WRITE_FAILED);
  // With no local data folder at all, both systems give the same message, unlike the relative path
  // above.
  ports_.folders.local_app_data_dir.reset();
  EXPECT_EQ(stage_installer_file(ports_.folders, "Node", ".msi").error(), INSTALLER_WRITE_FAILED);
}

TEST_F(Installer, ALostMarkFailsTheCheck) {
  auto staged = stage_installer_file(ports_.folders, "Node", ".msi");
  ASSERT_TRUE(staged);
  // Kept as a copy, since the path is still needed after the installer has been moved away.
  const fs::path path = staged->installer.path();
  EXPECT_TRUE(check_zone_mark(path));
  // A mark that is present but has another content must fail like a missing one, so the check has
  // to compare the text and not just look for a mark.
  ASSERT_TRUE(platform::write_zone_mark(path, "[ZoneTransfer]\r\nZoneId=2\r\n"));
  EXPECT_EQ(check_zone_mark(path).error(), MARK_FAILED);
  test::remove_zone_mark(path);
  EXPECT_EQ(check_zone_mark(path).error(), MARK_FAILED);
  staged->file.close();
  // Finalising checks the mark again after the move, so an error here does not mean that the file
  // is still in its staging folder.
  auto finalized = finalize_installer(ports_.folders, std::move(staged->installer));
  EXPECT_EQ(finalized.error(), MARK_FAILED);
  EXPECT_TRUE(fs::exists(home_.path() / "Downloads" / path.filename()));  // moved, then found unmarked
}

TEST_F(Installer, FinalisingNeverReplacesAFileOfTheSameName) {
  auto staged = stage_installer_file(ports_.folders, "Node", ".msi");
  ASSERT_TRUE(staged);
  staged->file.close();
  // Finalising keeps the staged file name, so a file placed here beforehand is sure to collide
  // with the move.
  const fs::path taken = home_.path() / "Downloads" / staged->installer.path().filename();
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // finalising starts.
  std::ofstream(taken) << "the user's own file";
  const fs::path folder = staged->installer.folder();
  auto finalized = finalize_installer(ports_.folders, std::move(staged->installer));
  EXPECT_EQ(finalized.error(), INSTALLER_WRITE_FAILED);
  std::ifstream in(taken);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "the user's own file");
  EXPECT_FALSE(fs::exists(folder));  // the staged installer went with its folder
}

TEST_F(Installer, HashingReadsTheWholeFile) {
  // Three full blocks and a 17-byte rest, so both the block loop and the short last read count
  // towards the digest.
  const std::string blob = pattern(HASH_BLOCK * 3 + 17);
  const fs::path path = home_.write("f.bin", blob);
  std::atomic<bool> cancel{false};
  EXPECT_EQ(*file_sha256_hex(path, cancel), sha256_hex(blob));
  EXPECT_EQ(file_sha256_hex(home_.path() / "missing", cancel).error(), INSTALLER_WRITE_FAILED);
  // The file is the one just hashed successfully, so the error can only come from the flag.
  cancel.store(true);
  EXPECT_EQ(file_sha256_hex(path, cancel).error(), CANCELLED);
}

}  // namespace
}  // namespace rz::download
