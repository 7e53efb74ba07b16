// The HTTP client against the local scripted HTTPS server. Names like api.razozuz.com are mapped
// to the server with RAZOZUZ_CONNECT_TO-style settings, and TLS is verified against the server's CA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/http.h"
#include "platform/process.h"
#include "support/https_server.h"

namespace rz {
namespace {

using namespace std::chrono_literals;
using http::ErrorKind;
using test::HttpRequest;
using test::HttpsServer;
using test::Reply;

const std::vector<std::string> SERVER_NAMES = {"api.razozuz.com", "www.razozuz.com", "localhost"};

class HttpClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_environment_variable("NO_PROXY", "*");
    platform::set_environment_variable("no_proxy", "*");
  }

  explicit HttpClient() : server_(test::Handler(), {.tls = true, .names = SERVER_NAMES}) {
    http::set_settings(server_.settings({"api.razozuz.com:443", "www.razozuz.com:443"}));
  }
  ~HttpClient() override { http::set_settings({}); }

  static http::Request get(std::string url) {
    http::Request r;
    r.url = std::move(url);
    r.total_timeout = 20s;  // keeps a faulty case from hanging the run
    return r;
  }

  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.target);
    return out;
  }

  // A test swaps the handler while the server may still be answering an earlier request (one
  // the client gave up on), so the new handler goes to the server, which swaps it under its lock.
  struct HandlerSlot {
    HttpsServer* server;
    HandlerSlot& operator=(test::Handler handler) {
      server->set_handler(std::move(handler));
      return *this;
    }
  };

  HandlerSlot handler_{&server_};  // no handler: 404
  HttpsServer server_;
};

TEST_F(HttpClient, GetThroughConnectToWithTheExtraCa) {
  handler_ = [](const HttpRequest&) { return Reply::text(200, "hello", {{"X-Thing", "one"}, {"x-thing", "two"}}); };
  auto res = http::fetch(get("https://api.razozuz.com/hello?a=1"));
  ASSERT_TRUE(res) << res.error().detail;
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "hello");
  EXPECT_EQ(res->url, "https://api.razozuz.com/hello?a=1");
  EXPECT_EQ(res->header("X-THING"), "one");  // first of its name, case ignored
  EXPECT_EQ(res->header("content-length"), "5");
  EXPECT_FALSE(res->header("missing"));

  auto log = server_.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].target, "/hello?a=1");
  EXPECT_EQ(log[0].header("host"), "api.razozuz.com");
  // Nothing the caller did not ask for.
  for (const char* name : {"accept", "accept-encoding", "expect", "content-type", "user-agent"})
    EXPECT_FALSE(log[0].header(name)) << name;
}

TEST_F(HttpClient, BodiesAndHeadersAreSentAsGivenAndNothingMore) {
  handler_ = [](const HttpRequest&) { return Reply::text(200, "ok"); };
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::vector<http::Header> headers;
  };
  const std::vector<Case> cases = {
      {"POST", "{\"a\":1}", {}},
      {"POST", std::nullopt, {{"Authorization", "Bearer t"}}},
      {"POST", "{}", {{"Accept", "application/json"}, {"Content-Type", "application/json"}}},
      {"PUT", "data", {}},
      {"DELETE", std::nullopt, {{"Authorization", "Bearer t"}}},
      {"GET", std::nullopt, {{"Range", "bytes=0-9"}, {"If-Range", "\"abc\""}, {"Accept-Encoding", "identity"}}},
  };
  for (const auto& c : cases) {
    auto req = get("https://api.razozuz.com/x");
    req.method = c.method;
    req.body = c.body;
    req.headers = c.headers;
    auto res = http::fetch(req);
    ASSERT_TRUE(res) << c.method << " " << res.error().detail;
    const auto sent = server_.requests().back();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.body, c.body.value_or(""));
    std::vector<std::string> expected = {"Host"};
    if (c.body || c.method == "POST") expected.push_back("Content-Length");
    for (const auto& h : c.headers) {
      expected.push_back(h.name);
      EXPECT_EQ(sent.header(h.name), h.value) << c.method;
    }
    auto names = sent.header_names();
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << c.method;
    if (c.body || c.method == "POST") {
      EXPECT_EQ(sent.header("content-length"), std::to_string(c.body.value_or("").size()));
    }
  }
}

TEST_F(HttpClient, StreamGivesTheHeadBeforeAnyBodyByte) {
  // The body never comes: the head alone must reach the caller, who then ends the exchange.
  handler_ = [](const HttpRequest&) {
    auto r = Reply::stall_after_head(206, 100);
    r.headers.push_back({"ETag", "\"v1\""});
    return r;
  };
  std::optional<http::Head> seen;
  auto res = http::stream(
      get("https://api.razozuz.com/file"),
      [&](const http::Head& h) {
        seen = h;
        return false;
      },
      [&](std::string_view) { return true; });
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, ErrorKind::Aborted);
  EXPECT_EQ(res.error().status, 206);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->status, 206);
  EXPECT_EQ(seen->content_length, 100u);
  EXPECT_EQ(seen->header("etag"), "\"v1\"");
  EXPECT_EQ(seen->url, "https://api.razozuz.com/file");
}

TEST_F(HttpClient, StreamDeliversTheBodyInOrderAndStopsWhenTheCallerSaysSo) {
  std::string body(300000, 'x');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  handler_ = [&](const HttpRequest&) { return Reply::text(200, body); };

  std::string got;
  int heads = 0;
  auto res = http::stream(
      get("https://api.razozuz.com/f"),
      [&](const http::Head& h) {
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(h.content_length, body.size());
        ++heads;
        return true;
      },
      [&](std::string_view chunk) {
        got.append(chunk);
        return true;
      });
  ASSERT_TRUE(res) << res.error().detail;
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(got, body);

  std::size_t taken = 0;
  auto stopped = http::stream(get("https://api.razozuz.com/f"), nullptr, [&](std::string_view chunk) {
    taken += chunk.size();
    return false;
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, ErrorKind::Aborted);
  EXPECT_LT(taken, body.size());
}

TEST_F(HttpClient, ProvisionalAnswersAreSkipped) {
  handler_ = [](const HttpRequest&) {
    return Reply::bytes("HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  };
  auto res = http::fetch(get("https://api.razozuz.com/"));
  ASSERT_TRUE(res) << res.error().detail;
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "ok");
  EXPECT_FALSE(res->header("link"));
}

TEST_F(HttpClient, ContentCodingIsDecodedOnlyWhenAsked) {
  const std::string gzipped(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xcb\x48\xcd\xc9\xc9\xd7\x51\x48\xaf\xca\x2c\x00\x00\x4a\x9b\xb1\x5c"
      "\x0b\x00\x00\x00",
      31);
  handler_ = [&](const HttpRequest&) { return Reply::text(200, gzipped, {{"Content-Encoding", "gzip"}}); };
  auto req = get("https://api.razozuz.com/");
  auto raw = http::fetch(req);
  ASSERT_TRUE(raw) << raw.error().detail;
  EXPECT_EQ(raw->body, gzipped);
  EXPECT_FALSE(server_.requests().back().header("accept-encoding"));

  req.accept_encoding = "gzip";
  auto decoded = http::fetch(req);
  ASSERT_TRUE(decoded) << decoded.error().detail;
  EXPECT_EQ(decoded->body, "hello, gzip");
  EXPECT_EQ(server_.requests().back().header("accept-encoding"), "gzip");
}

TEST_F(HttpClient, CallsRunSideBySide) {
  handler_ = [](const HttpRequest& r) { return Reply::text(200, r.target); };
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
        auto res = http::fetch(get("https://api.razozuz.com" + path));
        if (res && res->body == path) ++good;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, 40);
}

TEST_F(HttpClient, AKeptConnectionServesTheNextRequestAndIsDroppedAfterAnAbort) {
  handler_ = [](const HttpRequest& r) {
    if (r.target == "/big") return Reply::text(200, std::string(1 << 20, 'x'));
    return Reply::text(200, "ok " + r.target);
  };
  auto sessions = http::TlsSessions::create();
  http::Connection connection(sessions);
  auto on = [&](std::string url) {
    http::Request r = get(std::move(url));
    r.connection = &connection;
    return r;
  };
  for (const char* target : {"/a", "/b", "/c"}) {
    auto res = http::fetch(on(std::string("https://api.razozuz.com") + target));
    ASSERT_TRUE(res) << res.error().detail;
    EXPECT_EQ(res->body, std::string("ok ") + target);
  }
  EXPECT_EQ(server_.connections(), 1u);

  // A body the caller stops reading leaves the connection unusable: the next request opens one.
  auto stopped = http::stream(on("https://api.razozuz.com/big"), nullptr, [](std::string_view) { return false; });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, ErrorKind::Aborted);
  auto after = http::fetch(on("https://api.razozuz.com/d"));
  ASSERT_TRUE(after) << after.error().detail;
  EXPECT_EQ(after->body, "ok /d");
  EXPECT_EQ(server_.connections(), 2u);

  // Another server name gets a connection of its own, and the rules still hold on the kept one.
  ASSERT_TRUE(http::fetch(on("https://www.razozuz.com/e")));
  EXPECT_EQ(server_.connections(), 3u);
  http::Request plain = on("http://api.razozuz.com/f");
  EXPECT_EQ(http::fetch(plain).error().kind, ErrorKind::NotHttps);

  // Connections of one group each have their own connection; requests without one never share.
  http::Connection other(sessions);
  http::Request r = get("https://api.razozuz.com/g");
  r.connection = &other;
  ASSERT_TRUE(http::fetch(r));
  ASSERT_TRUE(http::fetch(get("https://api.razozuz.com/h")));
  ASSERT_TRUE(http::fetch(get("https://api.razozuz.com/i")));
  EXPECT_EQ(server_.connections(), 6u);
}

TEST(HttpUrls, HttpsOnlyRefusesOtherUrlsBeforeConnecting) {
  HttpsServer plain([](const HttpRequest&) { return Reply::text(200, "plain"); }, {.tls = false});
  http::Request req;
  req.url = plain.origin() + "/x";
  auto refused = http::fetch(req);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::NotHttps);
  EXPECT_EQ(plain.connections(), 0u);

  req.https_only = false;
  auto allowed = http::fetch(req);
  ASSERT_TRUE(allowed) << allowed.error().detail;
  EXPECT_EQ(allowed->body, "plain");

  // A header that would split the request is refused before anything is sent.
  req.url = plain.origin() + "/x";
  for (http::Header bad :
       {http::Header{"Authorization", "Bearer k\r\nX-Injected: 1"}, http::Header{"A\nB", "v"},
        http::Header{"X", std::string("a\0b", 3)}, http::Header{"", "v"}, http::Header{"A:B", "v"}}) {
    req.headers = {bad};
    auto res = http::fetch(req);
    ASSERT_FALSE(res) << bad.name;
    EXPECT_EQ(res.error().kind, ErrorKind::InvalidUrl) << bad.name;
  }
  req.headers.clear();
  EXPECT_EQ(plain.requests().size(), 1u);

  for (std::string url : {"", "not a url", "/relative", "ftp://example.com/x", "file:///etc/passwd", "https://"}) {
    req.url = url;
    for (bool https_only : {true, false}) {
      req.https_only = https_only;
      auto res = http::fetch(req);
      ASSERT_FALSE(res) << url;
      EXPECT_EQ(res.error().kind, ErrorKind::InvalidUrl) << url;
    }
  }
}

TEST_F(HttpClient, RedirectIsTheAnswerWhenNoneMayBeFollowed) {
  handler_ = [](const HttpRequest&) { return Reply::redirect(302, "/elsewhere"); };
  auto res = http::fetch(get("https://api.razozuz.com/start"));
  ASSERT_TRUE(res) << res.error().detail;
  EXPECT_EQ(res->status, 302);
  EXPECT_EQ(res->header("location"), "/elsewhere");
  EXPECT_EQ(targets(), std::vector<std::string>{"/start"});
}

TEST_F(HttpClient, RedirectsAreFollowedHopByHopAndEachHopIsChecked) {
  handler_ = [](const HttpRequest& r) {
    if (r.target == "/a") return Reply::redirect(301, "/b");
    if (r.target == "/b") return Reply::redirect(302, "https://www.razozuz.com/c?x=1");
    if (r.target == "/c?x=1") return Reply::redirect(307, "d");
    return Reply::text(200, "done at " + r.target + " on " + r.header("host").value_or(""));
  };
  std::vector<std::string> asked;
  auto req = get("https://api.razozuz.com/a");
  req.max_redirects = 5;
  req.allow_redirect = [&](const std::string& next) {
    asked.push_back(next);
    return true;
  };
  auto res = http::fetch(req);
  ASSERT_TRUE(res) << res.error().detail;
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "done at /d on www.razozuz.com");
  EXPECT_EQ(res->url, "https://www.razozuz.com/d");
  EXPECT_EQ(asked, (std::vector<std::string>{"https://api.razozuz.com/b", "https://www.razozuz.com/c?x=1",
                                             "https://www.razozuz.com/d"}));
  EXPECT_EQ(targets(), (std::vector<std::string>{"/a", "/b", "/c?x=1", "/d"}));

  // A refused hop is never requested.
  asked.clear();
  req.allow_redirect = [&](const std::string& next) {
    asked.push_back(next);
    return next.find("www.razozuz.com") == std::string::npos;
  };
  auto refused = http::fetch(req);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Redirect);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(targets().size(), 6u);  // /a and /b of the second call
}

TEST_F(HttpClient, AtMostTheGivenNumberOfRedirects) {
  // /r/N redirects to /r/N-1; /r/0 answers.
  handler_ = [](const HttpRequest& r) {
    int n = std::stoi(r.target.substr(3));
    if (n == 0) return Reply::text(200, "end");
    return Reply::redirect(302, "/r/" + std::to_string(n - 1));
  };
  struct Case {
    int chain;
    int max;
    bool ok;
  };
  for (auto c : {Case{5, 5, true}, Case{6, 5, false}, Case{1, 1, true}, Case{2, 1, false}}) {
    auto req = get("https://api.razozuz.com/r/" + std::to_string(c.chain));
    req.max_redirects = c.max;
    auto before = server_.requests().size();
    auto res = http::fetch(req);
    EXPECT_EQ(res.has_value(), c.ok) << c.chain << "/" << c.max;
    if (!c.ok) {
      EXPECT_EQ(res.error().kind, ErrorKind::Redirect);
    }
    EXPECT_EQ(server_.requests().size() - before, static_cast<std::size_t>(std::min(c.chain, c.max) + 1));
  }
}

TEST_F(HttpClient, RedirectToPlainHttpIsRefusedUnderHttpsOnly) {
  HttpsServer plain([](const HttpRequest&) { return Reply::text(200, "plain"); }, {.tls = false});
  handler_ = [&](const HttpRequest&) { return Reply::redirect(302, plain.origin() + "/p"); };
  auto req = get("https://api.razozuz.com/");
  req.max_redirects = 5;
  req.allow_redirect = [](const std::string&) { return true; };
  auto res = http::fetch(req);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, ErrorKind::NotHttps);
  EXPECT_EQ(plain.connections(), 0u);

  req.https_only = false;
  auto allowed = http::fetch(req);
  ASSERT_TRUE(allowed) << allowed.error().detail;
  EXPECT_EQ(allowed->body, "plain");

  // A scheme other than http(s) is never followed.
  handler_ = [](const HttpRequest&) { return Reply::redirect(302, "file:///etc/passwd"); };
  auto file = http::fetch(req);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().kind, ErrorKind::Redirect);
}

TEST_F(HttpClient, RedirectMethodsAndCredentialsAcrossOrigins) {
  handler_ = [](const HttpRequest& r) {
    if (r.target == "/303") return Reply::redirect(303, "/next");
    if (r.target == "/307") return Reply::redirect(307, "/next");
    if (r.target == "/away") return Reply::redirect(302, "https://www.razozuz.com/next");
    return Reply::text(200, "ok");
  };
  auto post = [&](const std::string& path) {
    auto req = get("https://api.razozuz.com" + path);
    req.method = "POST";
    req.body = "payload";
    req.headers = {{"Content-Type", "text/plain"}, {"Authorization", "Bearer secret"}};
    req.max_redirects = 3;
    auto res = http::fetch(req);
    EXPECT_TRUE(res) << path;
    return server_.requests().back();
  };
  auto after303 = post("/303");
  EXPECT_EQ(after303.method, "GET");
  EXPECT_EQ(after303.body, "");
  EXPECT_FALSE(after303.header("content-type"));
  EXPECT_EQ(after303.header("authorization"), "Bearer secret");  // same origin

  auto after307 = post("/307");
  EXPECT_EQ(after307.method, "POST");
  EXPECT_EQ(after307.body, "payload");
  EXPECT_EQ(after307.header("content-type"), "text/plain");

  auto away = post("/away");
  EXPECT_EQ(away.header("host"), "www.razozuz.com");
  EXPECT_EQ(away.method, "GET");
  EXPECT_FALSE(away.header("authorization"));
}

TEST_F(HttpClient, TotalTimeoutCoversTheWholeExchange) {
  // Head sent, body stalls: the failure carries the status seen.
  handler_ = [](const HttpRequest&) { return Reply::stall_after_head(200, 10); };
  auto req = get("https://api.razozuz.com/");
  req.total_timeout = 400ms;
  auto stalled_body = http::fetch(req);
  ASSERT_FALSE(stalled_body);
  EXPECT_EQ(stalled_body.error().kind, ErrorKind::Timeout);
  EXPECT_EQ(stalled_body.error().status, 200);

  // Nothing answered at all: no status.
  handler_ = [](const HttpRequest&) {
    Reply r;
    r.raw = "";
    r.hang = true;
    return r;
  };
  auto silent = http::fetch(req);
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().kind, ErrorKind::Timeout);
  EXPECT_FALSE(silent.error().status);

  // The limit spans the redirects: each hop is slow, none alone is over it.
  handler_ = [](const HttpRequest& r) {
    Reply reply = r.target == "/end" ? Reply::text(200, "x") : Reply::redirect(302, r.target + "x");
    if (r.target.size() > 6) reply = Reply::redirect(302, "/end");
    reply.delay = 150ms;
    return reply;
  };
  auto chained = get("https://api.razozuz.com/x");
  chained.total_timeout = 500ms;
  chained.max_redirects = 10;
  auto slow = http::fetch(chained);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().kind, ErrorKind::Timeout);
}

TEST_F(HttpClient, StallTimeoutIsTheLongestGapBetweenBytes) {
  auto req = get("https://api.razozuz.com/");
  req.stall_timeout = 600ms;

  // Part of the body, then silence.
  handler_ = [](const HttpRequest&) {
    Reply r;
    r.chunks = {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 0ms}};
    r.hang = true;
    return r;
  };
  auto stalled = http::fetch(req);
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, ErrorKind::Timeout);
  EXPECT_EQ(stalled.error().status, 200);

  // A body that trickles in, each gap well under the limit, may take longer than the limit in all.
  handler_ = [](const HttpRequest&) {
    Reply r;
    r.chunks = {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 150ms}};
    for (char c : std::string("abcde")) r.chunks.push_back({std::string(1, c), 150ms});
    return r;
  };
  auto trickle = http::fetch(req);
  ASSERT_TRUE(trickle) << trickle.error().detail;
  EXPECT_EQ(trickle->body, "abcde");
}

TEST_F(HttpClient, BodyCapByContentLengthAndByBytesReceived) {
  struct Case {
    const char* name;
    std::size_t size;
    int framing;  // 0 Content-Length, 1 chunked, 2 until close
    bool ok;
  };
  const std::vector<Case> cases = {
      {"length at cap", 100, 0, true},          {"length over cap", 101, 0, false},
      {"chunked at cap", 100, 1, true},         {"chunked over cap", 101, 1, false},
      {"close-delimited at cap", 100, 2, true}, {"close-delimited over cap", 101, 2, false},
  };
  for (const auto& c : cases) {
    handler_ = [&](const HttpRequest&) {
      std::string body(c.size, 'b');
      if (c.framing == 0) return Reply::text(200, body);
      std::string raw = "HTTP/1.1 200 OK\r\n";
      if (c.framing == 1) {
        raw += "Transfer-Encoding: chunked\r\n\r\n";
        for (std::size_t i = 0; i < body.size(); i += 30) {
          auto part = body.substr(i, 30);
          char size[16];
          std::snprintf(size, sizeof size, "%zx", part.size());
          raw += std::string(size) + "\r\n" + part + "\r\n";
        }
        raw += "0\r\n\r\n";
      } else {
        raw += "Connection: close\r\n\r\n" + body;
      }
      auto r = Reply::bytes(raw);
      r.close = true;
      return r;
    };
    auto req = get("https://api.razozuz.com/");
    req.max_body = 100;
    std::size_t delivered = 0;
    auto res = http::stream(req, nullptr, [&](std::string_view chunk) {
      delivered += chunk.size();
      return true;
    });
    EXPECT_EQ(res.has_value(), c.ok) << c.name;
    EXPECT_LE(delivered, 100u) << c.name;
    if (!c.ok) {
      EXPECT_EQ(res.error().kind, ErrorKind::TooLarge) << c.name;
      EXPECT_EQ(res.error().status, 200) << c.name;
      if (c.framing == 0) {
        EXPECT_EQ(delivered, 0u) << c.name;  // refused on the announced length
      }
    }
  }

  // 0 lifts the cap.
  handler_ = [](const HttpRequest&) { return Reply::text(200, std::string(5 * 1024 * 1024, 'z')); };
  auto big = get("https://api.razozuz.com/");
  big.max_body = 0;
  auto res = http::fetch(big);
  ASSERT_TRUE(res) << res.error().detail;
  EXPECT_EQ(res->body.size(), 5u * 1024 * 1024);
  big.max_body = 4 * 1024 * 1024;
  auto capped = http::fetch(big);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().kind, ErrorKind::TooLarge);
}

TEST_F(HttpClient, ShortBodyBeforeCloseIsAFailureAfterTheHead) {
  handler_ = [](const HttpRequest&) {
    auto r = Reply::bytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
    r.close = true;
    return r;
  };
  auto res = http::fetch(get("https://api.razozuz.com/"));
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, ErrorKind::Network);
  EXPECT_EQ(res.error().status, 200);
}

TEST_F(HttpClient, CancelFlagEndsTheExchange) {
  std::atomic<bool> cancel{true};
  auto req = get("https://api.razozuz.com/");
  req.cancel = &cancel;
  auto before = http::fetch(req);
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error().kind, ErrorKind::Cancelled);
  EXPECT_EQ(server_.connections(), 0u);

  // Set while the body is awaited; no time-out is set, only the flag can end it.
  cancel = false;
  handler_ = [](const HttpRequest&) { return Reply::stall_after_head(200, 1000); };
  req.total_timeout = 0ms;
  std::thread setter;
  auto res = http::stream(
      req,
      [&](const http::Head&) {
        setter = std::thread([&] {
          std::this_thread::sleep_for(100ms);
          cancel = true;
        });
        return true;
      },
      [](std::string_view) { return true; });
  setter.join();
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, ErrorKind::Cancelled);
  EXPECT_EQ(res.error().status, 200);
}

TEST(HttpTls, CertificatesAreVerified) {
  platform::set_environment_variable("NO_PROXY", "*");
  platform::set_environment_variable("no_proxy", "*");
  HttpsServer server([](const HttpRequest&) { return Reply::text(200, "secret"); },
                     {.tls = true, .names = {"api.razozuz.com"}});
  HttpsServer other([](const HttpRequest&) { return Reply::text(200, ""); },
                    {.tls = true, .names = {"api.razozuz.com"}});
  struct Case {
    const char* name;
    http::Settings settings;
    std::string url;
    std::optional<ErrorKind> error;
  };
  const std::vector<Case> cases = {
      {"trusted CA and name", server.settings({"api.razozuz.com:443"}), "https://api.razozuz.com/", std::nullopt},
      {"CA of another server",
       {server.connect_to({"api.razozuz.com:443"}), other.ca_file()},
       "https://api.razozuz.com/",
       ErrorKind::Tls},
      {"system CAs only", {server.connect_to({"api.razozuz.com:443"}), ""}, "https://api.razozuz.com/", ErrorKind::Tls},
      {"name not in the certificate", server.settings({"registry.npmjs.org:443"}), "https://registry.npmjs.org/",
       ErrorKind::Tls},
      {"unreadable CA file",
       {server.connect_to({"api.razozuz.com:443"}), "/nonexistent/ca.pem"},
       "https://api.razozuz.com/",
       ErrorKind::Tls},
  };
  for (const auto& c : cases) {
    http::set_settings(c.settings);
    http::Request req;
    req.url = c.url;
    req.total_timeout = 20s;
    auto res = http::fetch(req);
    if (!c.error) {
      ASSERT_TRUE(res) << c.name << ": " << res.error().detail;
      EXPECT_EQ(res->body, "secret");
    } else {
      ASSERT_FALSE(res) << c.name;
      EXPECT_EQ(res.error().kind, *c.error) << c.name << ": " << res.error().detail;
    }
  }
  http::set_settings({});
}

TEST(HttpConnect, RefusedConnectionIsAConnectFailure) {
  platform::set_environment_variable("NO_PROXY", "*");
  platform::set_environment_variable("no_proxy", "*");
  int port = 0;
  {
    HttpsServer gone([](const HttpRequest&) { return Reply::text(200, ""); });
    port = gone.port();
  }
  http::Request req;
  req.url = "https://127.0.0.1:" + std::to_string(port) + "/";
  auto res = http::fetch(req);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, ErrorKind::Connect) << res.error().detail;
}

TEST(HttpSettings, TheEnvironmentsAreInForceUntilOthersAreSet) {
  http::set_environment_settings({"a:443:127.0.0.1:1", "ca.pem"});
  http::set_settings({"b:443:127.0.0.1:2", {}});
  EXPECT_EQ(http::current_settings().connect_to, "b:443:127.0.0.1:2");
  EXPECT_TRUE(http::current_settings().ca_file.empty());
  http::set_settings({});
  EXPECT_EQ(http::current_settings().connect_to, "");
  http::set_environment_settings({});
}

}  // namespace
}  // namespace rz
