// The real program under the test's display, driven by WebKitWebDriver.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "core/base64.h"
#include "support/process_state.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "webdriver.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

// A throwaway home and runtime folder for one program (its data, keyring and single-instance
// socket live there).
struct Home {
  TempDir temp;
  std::map<std::string, std::string> overrides() const {
    fs::path home = temp.path() / "home";
    fs::path run = temp.path() / "run";
    fs::create_directories(home);
    fs::create_directories(run);
    fs::create_directories(home / ".cache");
    ::chmod(run.c_str(), 0700);
    return {{"HOME", home.string()},
            {"XDG_RUNTIME_DIR", run.string()},
            {"XDG_DATA_HOME", (home / ".local/share").string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()},
            {"NO_PROXY", "127.0.0.1,localhost"},
            {"no_proxy", "127.0.0.1,localhost"}};
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  }
  void start(const std::vector<std::string>& args = {"--automation"}) {
    env = home.overrides();
    session = std::make_unique<WebDriverSession>(environment_with(env), args);
    ASSERT_TRUE(session->started()) << session->failure();
  }
  Json page(const std::string& body) { return session->run_async(body); }

  Home home;
  std::map<std::string, std::string> env;
  std::unique_ptr<WebDriverSession> session;
};

// Counts the connections a page manages to open to it.
class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
          int client = ::accept(fd_, nullptr, nullptr);
          if (client >= 0) {
            ++connections;
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nAccess-Control-Allow-Origin: *\r\n\r\nok";
            (void)::write(client, answer, sizeof answer - 1);
            ::close(client);
          }
        }
      }
    });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port = 0;
  std::atomic<int> connections{0};

 private:
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The X server's view of window "main": xwininfo reads it, and libX11, loaded at run time (the
// test program does not link it), unmaps it. Without a window manager (Xvfb alone) unmapping a
// window from outside is what hiding or minimising it amounts to.
class XWindows {
 public:
  XWindows() {
    lib_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return;
    open_ = reinterpret_cast<void* (*)(const char*)>(::dlsym(lib_, "XOpenDisplay"));
    close_ = reinterpret_cast<int (*)(void*)>(::dlsym(lib_, "XCloseDisplay"));
    unmap_ = reinterpret_cast<int (*)(void*, unsigned long)>(::dlsym(lib_, "XUnmapWindow"));
    sync_ = reinterpret_cast<int (*)(void*, int)>(::dlsym(lib_, "XSync"));
    if (open_ && close_ && unmap_ && sync_ && !run("/usr/bin/xwininfo", {"-root"}).out.empty() &&
        !run("/usr/bin/xprop", {"-root", "-len", "0"}).out.empty()) {
      display_ = open_(nullptr);
    }
  }
  ~XWindows() {
    if (display_) close_(display_);
    if (lib_) ::dlclose(lib_);
  }
  bool ready() const { return display_ != nullptr; }

  // The id of the top-level window of process `pid`, or 0. Other tests may run their own
  // program on the same display at the same time, so the title alone does not tell.
  unsigned long find(pid_t pid) {
    std::string tree = run("/usr/bin/xwininfo", {"-root", "-children"}).out;
    std::istringstream lines(tree);
    std::string line;
    while (std::getline(lines, line)) {
      std::size_t at = line.find("0x");
      if (at == std::string::npos || line.find("\"Razozuz\"") == std::string::npos) continue;
      unsigned long id = std::strtoul(line.c_str() + at, nullptr, 16);
      std::string owner = run("/usr/bin/xprop", {"-id", std::to_string(id), "_NET_WM_PID"}).out;
      if (owner.find("= " + std::to_string(pid) + "\n") != std::string::npos) return id;
    }
    return 0;
  }
  bool viewable(unsigned long window) {
    return run("/usr/bin/xwininfo", {"-id", std::to_string(window)}).out.find("Map State: IsViewable") !=
           std::string::npos;
  }
  void unmap(unsigned long window) {
    unmap_(display_, window);
    sync_(display_, 0);
  }
  // Waits, a bounded number of rounds, for the window to be shown again.
  bool becomes_viewable(unsigned long window) {
    for (int i = 0; i < 200; ++i) {
      if (viewable(window)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

 private:
  void* lib_ = nullptr;
  void* display_ = nullptr;
  void* (*open_)(const char*) = nullptr;
  int (*close_)(void*) = nullptr;
  int (*unmap_)(void*, unsigned long) = nullptr;
  int (*sync_)(void*, int) = nullptr;
};

// The process of the program that `env` started: its executable and its runtime folder.
pid_t program_pid(const std::map<std::string, std::string>& env) {
  std::error_code error;
  fs::path program = fs::canonical(build_dir() / "src" / "razozuz", error);
  std::string mark = "XDG_RUNTIME_DIR=" + env.at("XDG_RUNTIME_DIR");
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (fs::read_symlink(entry.path() / "exe", error) != program || error) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string variable;
    while (std::getline(in, variable, '\0')) {
      if (variable == mark) return static_cast<pid_t>(std::stol(name));
    }
  }
  return 0;
}

TEST_F(WindowTest, TheWindowShowsTheEmbeddedPage) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(session->get("/url"), "app://localhost/index.html");
  EXPECT_EQ(session->get("/title"), "Razozuz");
  Json rect = session->get("/window/rect");
  EXPECT_EQ(rect["width"], 1070) << rect.dump();
  EXPECT_EQ(rect["height"], 748) << rect.dump();
  // Centred on the screen, and never smaller than 880 x 620.
  Json screen =
      session->post("/execute/sync", {{"script", "return [screen.width, screen.height];"}, {"args", Json::array()}});
  ASSERT_TRUE(screen.is_array()) << screen.dump();
  EXPECT_EQ(rect["x"], (screen[0].get<int>() - 1070) / 2) << rect.dump();
  EXPECT_EQ(rect["y"], (screen[1].get<int>() - 748) / 2) << rect.dump();
  Json shrunk = session->post("/window/rect", {{"width", 500}, {"height", 400}});
  EXPECT_EQ(shrunk["width"], 880) << shrunk.dump();
  EXPECT_EQ(shrunk["height"], 620) << shrunk.dump();
  session->post("/window/rect", {{"width", 1070}, {"height", 748}});
  // The page follows the window back to its full size before the screenshot below.
  EXPECT_EQ(page("(function wait(n) {"
                 "  if ((window.innerWidth === 1070 && window.innerHeight === 748) || n > 250)"
                 "    requestAnimationFrame(function () { requestAnimationFrame(function () {"
                 "      setTimeout(function () { done([window.innerWidth, window.innerHeight]); }, 300); }); });"
                 "  else setTimeout(function () { wait(n + 1); }, 20);"
                 "})(0);"),
            Json::array({1070, 748}));
  EXPECT_EQ(page("done(typeof window.__RAZOZUZ__.invoke + ' ' + typeof window.__RAZOZUZ__.listen);"),
            "function function");
  EXPECT_EQ(page("call('plugin:app|version').then(done);"), Json({{"ok", "0.1.15"}}));

  // The screenshot stays in the build folder as the run's artefact.
  Json shot = session->get("/screenshot");
  ASSERT_TRUE(shot.is_string());
  auto png = base64_decode(shot.get<std::string>());
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n"));
  fs::path artefacts = build_dir() / "test-artefacts";
  fs::create_directories(artefacts);
  std::ofstream(artefacts / "window-main.png", std::ios::binary) << *png;
}

TEST_F(WindowTest, ThePolicyBlocksInlineScriptsAndOtherOrigins) {
  ASSERT_NO_FATAL_FAILURE(start());
  LoopbackServer server;
  Json inline_script = page(
      "var violations = [];"
      "document.addEventListener('securitypolicyviolation', function (e) { violations.push(e.violatedDirective); });"
      "var s = document.createElement('script'); s.textContent = 'window.__inlineRan = true;';"
      "document.head.appendChild(s);"
      "(function wait(n) {"
      "  if (violations.length > 0 || n > 250) done({ ran: window.__inlineRan === true, violations: violations });"
      "  else setTimeout(function () { wait(n + 1); }, 20);"
      "})(0);");
  EXPECT_EQ(inline_script["ran"], false) << inline_script.dump();
  ASSERT_FALSE(inline_script["violations"].empty()) << inline_script.dump();
  EXPECT_TRUE(inline_script["violations"][0].get<std::string>().starts_with("script-src")) << inline_script.dump();

  std::string loopback = "http://127.0.0.1:" + std::to_string(server.port) + "/";
  Json fetched = page(
      "function attempt(url) { return fetch(url).then(function (r) { return 'loaded ' + r.status; },"
      "  function () { return 'blocked'; }); }"
      "Promise.all([attempt('" +
      loopback +
      "'), attempt('/index.html'), attempt('analytics://localhost/guest')])"
      ".then(done);");
  ASSERT_TRUE(fetched.is_array()) << fetched.dump();
  EXPECT_EQ(fetched[0], "blocked");
  EXPECT_EQ(fetched[1], "loaded 200");  // the app's own origin stays reachable
  EXPECT_EQ(fetched[2], "blocked");     // the analytics scheme lives on another context
  EXPECT_EQ(server.connections.load(), 0);
}

TEST_F(WindowTest, ThePageCannotLeaveTheAppOrOpenWindows) {
  ASSERT_NO_FATAL_FAILURE(start());
  // A dropped file would navigate to its file: address; links and scripts to the web.
  for (const char* target :
       {"file:///etc/hostname", "https://example.com/", "about:blank", "app://localhost.example/index.html"}) {
    Json stayed =
        page(std::string("window.__marker = 1; var opened = window.open('") + target +
             "');"
             "location.href = '" +
             target +
             "';"
             "setTimeout(function () { done({ marker: window.__marker === 1, opened: opened !== null }); }, 300);");
    EXPECT_EQ(stayed, Json({{"marker", true}, {"opened", false}})) << target;
    EXPECT_EQ(session->get("/url"), "app://localhost/index.html") << target;
  }
  EXPECT_EQ(session->get("/window/handles").size(), 1u);
}

TEST_F(WindowTest, CommandsAnswerAndRefuseAsTheShellDoes) {
  ASSERT_NO_FATAL_FAILURE(start());
  // The analytics page keeps its browser data apart from the app's, made on first use.
  fs::path analytics_data = fs::path(env["XDG_DATA_HOME"]) / "cc.razozuz.desktop" / "analytics";
  EXPECT_FALSE(fs::exists(analytics_data));
  Json answers = page(
      "Promise.all([call('no_such_command'), call('plugin:clipboard-manager|read_text'),"
      "  call('plugin:updater|check'), call('sync_analytics', {state: 'Guest'}),"
      "  call('sync_analytics', {state: 'guest'}), call('sync_analytics', {state: 'logged-in'}),"
      "  window.webkit.messageHandlers.razozuz.postMessage(JSON.stringify({key: 'forged', cmd: 'plugin:app|version', "
      "args: {}}))"
      "]).then(done);");
  ASSERT_TRUE(answers.is_array()) << answers.dump();
  EXPECT_EQ(answers[0], Json({{"error", "Command no_such_command not found"}}));
  EXPECT_EQ(answers[1], Json({{"error", "Command plugin:clipboard-manager|read_text not allowed"}}));
  EXPECT_EQ(answers[2], Json({{"error", "Command plugin:updater|check not allowed"}}));
  EXPECT_EQ(answers[3], Json({{"error",
                               "invalid args `state` for command `sync_analytics`: unknown variant `Guest`, "
                               "expected `guest` or `logged-in`"}}));
  EXPECT_EQ(answers[4], Json({{"ok", nullptr}}));
  EXPECT_EQ(answers[5], Json({{"ok", nullptr}}));
  EXPECT_EQ(Json::parse(answers[6].get<std::string>()), Json({{"ok", false}, {"error", "invalid invoke key"}}));
  // The page is still the app's after the analytics page was shown beside it.
  EXPECT_EQ(session->get("/url"), "app://localhost/index.html");
  EXPECT_EQ(page("call('plugin:app|version').then(done);"), Json({{"ok", "0.1.15"}}));
  for (int i = 0; i < 200 && !fs::exists(analytics_data); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_TRUE(fs::is_directory(analytics_data));
}

TEST_F(WindowTest, EventsReachThePageInTheOrderSent) {
  ASSERT_NO_FATAL_FAILURE(start());
  Json got = page(
      "var seen = []; var fence = null;"
      "window.__RAZOZUZ__.listen('e2e-order', function (p) { seen.push(p); }).then(function (unlisten) {"
      "  return window.__RAZOZUZ__.listen('e2e-fence', function (p) { fence = p; }).then(function () {"
      "    var sends = [];"
      "    for (var i = 0; i < 50; i++) sends.push(call('plugin:event|emit', {event: 'e2e-order', payload: {n: i}}));"
      "    return Promise.all(sends).then(function () { return unlisten(); });"
      "  });"
      "}).then(function () {"
      "  return call('plugin:event|emit', {event: 'e2e-order', payload: {n: 'after'}});"
      "}).then(function () {"
      "  return call('plugin:event|emit', {event: 'e2e-fence', payload: 'end'});"
      "}).then(function () {"
      "  (function wait() { if (fence !== null) done(seen); else setTimeout(wait, 20); })();"
      "});");
  ASSERT_TRUE(got.is_array()) << got.dump();
  ASSERT_EQ(got.size(), 50u) << got.dump();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(got[i]["n"], i);
}

TEST_F(WindowTest, ASecondStartHandsItsPresetLinkToTheRunningWindow) {
  ASSERT_NO_FATAL_FAILURE(start());
  Json first = page(
      "window.__links = [];"
      "window.__RAZOZUZ__.listen('preset-links', function (p) { window.__links.push(p); })"
      ".then(function () { return call('startup_presets'); }).then(done);");
  EXPECT_EQ(first, Json({{"ok", {{"clipboard", nullptr}, {"clipboardId", nullptr}, {"links", Json::array()}}}}));

  fs::path program = build_dir() / "src" / "razozuz";
  RunResult valid = run(program, {"razozuz://preset?mode=ent"}, env);
  EXPECT_EQ(valid.status, 0);
  RunResult invalid = run(program, {"https://example.com/"}, env);
  EXPECT_EQ(invalid.status, 0);
  RunResult two = run(program, {"razozuz://preset?a=1", "razozuz://preset?b=2"}, env);
  EXPECT_EQ(two.status, 0);
  RunResult last = run(program, {"  razozuz://preset?key=sk-1  "}, env);
  EXPECT_EQ(last.status, 0);

  Json links =
      page("(function wait() { if (window.__links.length >= 2) done(window.__links); else setTimeout(wait, 20); })();");
  EXPECT_EQ(links, Json::parse(R"([["razozuz://preset?mode=ent"], ["razozuz://preset?key=sk-1"]])"));
  // The window is still there and still answers.
  EXPECT_EQ(page("call('plugin:app|version').then(done);"), Json({{"ok", "0.1.15"}}));
}

TEST_F(WindowTest, ASecondStartWithoutAPresetLinkStillBringsTheWindowBack) {
  ASSERT_NO_FATAL_FAILURE(start());
  XWindows x;
  if (!x.ready()) GTEST_SKIP() << "libX11 is not available";
  pid_t pid = program_pid(env);
  ASSERT_NE(pid, 0);
  unsigned long main = x.find(pid);
  ASSERT_NE(main, 0u);
  ASSERT_TRUE(x.viewable(main));
  fs::path program = build_dir() / "src" / "razozuz";
  const std::vector<std::vector<std::string>> starts = {
      {"https://example.com/"}, {"razozuz://preset?"}, {}, {"razozuz://preset?a=1", "razozuz://preset?b=2"}};
  for (const auto& args : starts) {
    std::string shown = args.empty() ? "(none)" : args[0];
    x.unmap(main);
    ASSERT_FALSE(x.viewable(main)) << shown;
    RunResult second = run(program, args, env);
    EXPECT_EQ(second.status, 0) << shown;
    EXPECT_TRUE(x.becomes_viewable(main)) << shown;
  }
  // Nothing reached the page: none of these starts carried one valid link alone.
  Json presets = page("call('startup_presets').then(done);");
  EXPECT_EQ(presets["ok"]["links"], Json::array()) << presets.dump();
}

TEST_F(WindowTest, UnderAutomationTheStartArgumentIsStillTheProgramsOwn) {
  ASSERT_NO_FATAL_FAILURE(start({"--automation", "razozuz://preset?mode=custom"}));
  Json presets = page(
      "call('startup_presets').then(function (r) {"
      "  done({ answer: r, ownScript: document.querySelector('script[src]') !== null }); });");
  Json links = presets["answer"]["ok"]["links"];
  // The app's own frontend asks once at its start and may have taken the link before this call.
  if (links.empty() && presets["ownScript"] == true) GTEST_SKIP() << "the page's start-up took the link first";
  EXPECT_EQ(links, Json::array({"razozuz://preset?mode=custom"})) << presets.dump();
}

// A display of the test's own with a window manager on it (Xvfb and openbox), so that other
// window tests keep their bare display. Its rules may keep window "main" on top by themselves,
// as a user's choice in the window manager does.
class ManagedDisplay {
 public:
  ManagedDisplay(const fs::path& dir, bool keeps_main_on_top) {
    if (!fs::exists("/usr/bin/openbox") || !fs::exists("/usr/bin/Xvfb")) return;
    for (int number = 100 + ::getpid() % 400, tries = 0; tries < 50 && xvfb_ <= 0; ++number, ++tries) {
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
          fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        continue;
      name_ = ":" + std::to_string(number);
      xvfb_ = start_in_background("/usr/bin/Xvfb", {name_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
    }
    const std::string socket = "/tmp/.X11-unix/X" + name_.substr(1);
    if (xvfb_ <= 0 || !eventually([&] { return fs::exists(socket) && !xprop({"-root", "-len", "0"}).empty(); })) return;
    const fs::path rc = dir / "rc.xml";
    std::ofstream(rc) << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><applications>"
                      << (keeps_main_on_top ? "<application title=\"Razozuz\"><layer>above</layer></application>" : "")
                      << "</applications></openbox_config>\n";
    wm_ = start_in_background(
        "/usr/bin/openbox", {"--config-file", rc.string()},
        {{"DISPLAY", name_}, {"HOME", dir.string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}});
    ready_ = wm_ > 0 && eventually([&] {
               return xprop({"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
             });
  }
  ~ManagedDisplay() {
    for (pid_t pid : {wm_, xvfb_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  bool ready() const { return ready_; }
  const std::string& name() const { return name_; }

  std::string xprop(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-display", name_};
    all.insert(all.end(), args.begin(), args.end());
    return run("/usr/bin/xprop", all).out;
  }
  // The client window of process `pid` (below its frame), or 0.
  unsigned long find(pid_t pid) {
    std::istringstream lines(run("/usr/bin/xwininfo", {"-display", name_, "-root", "-tree"}).out);
    for (std::string line; std::getline(lines, line);) {
      std::size_t at = line.find("0x");
      if (at == std::string::npos || line.find("\"Razozuz\": (") == std::string::npos) continue;
      unsigned long id = std::strtoul(line.c_str() + at, nullptr, 16);
      if (xprop({"-id", std::to_string(id), "_NET_WM_PID"}).find("= " + std::to_string(pid) + "\n") !=
          std::string::npos)
        return id;
    }
    return 0;
  }
  bool kept_on_top(unsigned long window) {
    return xprop({"-id", std::to_string(window), "_NET_WM_STATE"}).find("_NET_WM_STATE_ABOVE") != std::string::npos;
  }
  // Waits, a bounded time, for the window's on-top state to become `on_top`.
  bool becomes_on_top(unsigned long window, bool on_top) {
    return eventually([&] { return kept_on_top(window) == on_top; });
  }

 private:
  template <class F>
  static bool eventually(F done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  std::string name_;
  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
  bool ready_ = false;
};

// The install guide pins the window on top and unpins it again, and leaves a window the window
// manager already keeps on top as it found it: on top.
TEST(WindowManager, TheInstallGuideRestoresTheOnTopStateItFound) {
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "the window manager keeps it on top" : "an ordinary window");
    Home home;
    ManagedDisplay display(home.temp.path(), kept);
    if (!display.ready()) GTEST_SKIP() << "no Xvfb with openbox here";
    auto env = home.overrides();
    env["DISPLAY"] = display.name();
    env["WAYLAND_DISPLAY"] = "";
    WebDriverSession session(environment_with(env), {"--automation"});
    ASSERT_TRUE(session.started()) << session.failure();
    pid_t pid = program_pid(env);
    ASSERT_NE(pid, 0);
    unsigned long main = 0;
    for (int i = 0; i < 200 && main == 0; ++i) {
      main = display.find(pid);
      if (main == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(display.becomes_on_top(main, kept));

    EXPECT_EQ(session.run_async("call('install_guide', {active: true}).then(done);"), Json({{"ok", nullptr}}));
    EXPECT_TRUE(display.becomes_on_top(main, true));
    EXPECT_EQ(session.run_async("call('install_guide', {active: false}).then(done);"), Json({{"ok", nullptr}}));
    // Give a wrong unpin the time to reach the window manager before the state is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(display.becomes_on_top(main, kept));
  }
}

// Not a window test: it needs no display of its own and runs everywhere.
TEST(ProgramStart, AShellThatCannotStartEndsWithItsMessageAndStatus101) {
  Home home;
  std::map<std::string, std::string> env = home.overrides();
  env["DISPLAY"] = "";
  env["WAYLAND_DISPLAY"] = "";
  env["GDK_BACKEND"] = "";
  fs::path program = build_dir() / "src" / "razozuz";
  // The program prints its reason on standard error; sh folds that into what is captured.
  RunResult result = run("/bin/sh", {"-c", "exec \"$0\" 2>&1", program.string()}, env);
  EXPECT_EQ(result.status, 101) << result.out;
  EXPECT_NE(result.out.find("无法启动 Razozuz"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace rz::test
