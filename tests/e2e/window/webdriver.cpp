/*
 * Starts a WebKitWebDriver process on a loopback port, opens one session in it and turns later
 * calls into HTTP requests with JSON bodies. The constructor does the whole start: it picks the
 * port, spawns the driver, waits for it to answer and stores the session id that get and post put
 * into their paths. run_async goes through post, and all traffic ends in request. A driver that
 * does not start or refuses the session leaves the id empty and a reason in failure_.
 */
#include "webdriver.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/run.h"

extern char** environ;

namespace rz::test {
namespace {

// Binding to port 0 lets the kernel choose an unused port, which getsockname reads back. The
// socket is closed so that the driver can bind that port itself.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// libcurl may deliver one answer in several pieces, hence the append; returning any other count
// than the bytes given would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// WebDriver passes the completion callback as the last script argument. call() turns a rejection
// into a resolved {error: ...}, so one refused command does not end a Promise.all over several.
// undefined becomes null because JSON would drop the member, leaving {} instead of {"ok": null}.
constexpr const char* SCRIPT_PRELUDE =
    "var done = arguments[arguments.length - 1];\n"
    "function call(cmd, args) {\n"
    "  return window.__RAZOZUZ__.invoke(cmd, args === undefined ? {} : args)\n"
    "    .then(function (v) { return { ok: v === undefined ? null : v }; },\n"
    "          function (e) { return { error: e }; });\n"
    "}\n";

}  // namespace

std::map<std::string, std::string> environment_with(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Only the first '=' separates, so "A=b=c" gives A the value "b=c".
    auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : overrides) {
    // An empty override removes the variable rather than setting it to an empty text.
    if (v.empty()) vars.erase(k);
    else vars[k] = v;
  }
  return vars;
}

WebDriverSession::WebDriverSession(const std::map<std::string, std::string>& env,
                                   const std::vector<std::string>& program_args, const std::filesystem::path& binary) {
  port_ = free_port();
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  // These pointers lead into the strings of env_text, so that vector must be complete before they
  // are taken and must outlive the spawn. The same holds for argv.
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{"WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(port_)};
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawnp(&driver_, "WebKitWebDriver", nullptr, nullptr, argv.data(), envp.data()) != 0) {
    // The destructor signals only a positive process id.
    driver_ = -1;
    failure_ = "cannot start WebKitWebDriver";
    return;
  }
  // The driver needs a moment before it listens.
  for (int i = 0; i < 200; ++i) {
    // While nothing listens yet, request gives null, which is not an object, and the loop sleeps
    // and retries.
    Json status = request("GET", "/status", "");
    if (status.is_object() && status.contains("value")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Json caps = {{"capabilities",
                {{"alwaysMatch",
                  {{"browserName", "Razozuz"},
                   {"webkitgtk:browserOptions",
                    {{"binary", (binary.empty() ? build_dir() / "src" / "razozuz" : binary).string()},
                     {"args", program_args}}}}}}}};
  Json created = request("POST", "/session", caps.dump());
  // A WebDriver error also carries an object under "value", so the presence of sessionId is what
  // tells success.
  if (created.is_object() && created["value"].is_object() && created["value"].contains("sessionId")) {
    session_ = created["value"]["sessionId"].get<std::string>();
  } else {
    failure_ = "no session: " + created.dump();
  }
}

WebDriverSession::~WebDriverSession() {
  // Ending the session must never hold the test: on a busy machine WebKit's web process may be
  // slow to go, so the driver gets a bounded time and is then killed.
  if (!session_.empty()) request("DELETE", "/session/" + session_, "", 30);
  if (driver_ > 0) {
    ::kill(driver_, SIGTERM);
    int status = 0;
    // waitpid gives 0 while the driver still runs, so this waits up to 100 x 100 ms, about 10
    // seconds. Once it has been reaped here, the next waitpid gives -1 and no SIGKILL is sent.
    for (int i = 0; i < 100 && ::waitpid(driver_, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (::waitpid(driver_, &status, WNOHANG) == 0) {
      ::kill(driver_, SIGKILL);
      ::waitpid(driver_, &status, 0);
    }
  }
}

// Gives null when the transfer fails or the answer is not JSON. The HTTP status is not examined: a
// WebDriver error comes back as its JSON body.
Json WebDriverSession::request(const std::string& method, const std::string& path, const std::string& body,
                               long timeout_seconds) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_seconds);
  std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
  std::string out;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  // Keeps proxy variables in the test's environment from diverting loopback calls.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (method == "POST") {
    // libcurl keeps this pointer without copying, so body must live until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return Json();
  Json parsed = Json::parse(out, nullptr, false);
  return parsed.is_discarded() ? Json() : parsed;
}

// Unwraps the "value" member that holds a WebDriver result; null when no answer came.
Json WebDriverSession::get(const std::string& path) {
  Json answer = request("GET", "/session/" + session_ + path, "");
  return answer.is_object() ? answer["value"] : answer;
}

Json WebDriverSession::post(const std::string& path, const Json& body) {
  Json answer = request("POST", "/session/" + session_ + path, body.dump());
  return answer.is_object() ? answer["value"] : answer;
}

Json WebDriverSession::run_async(const std::string& body) {
  return post("/execute/async", {{"script", std::string(SCRIPT_PRELUDE) + body}, {"args", Json::array()}});
}

}  // namespace rz::test
