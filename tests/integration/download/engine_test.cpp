// The download engine against a local HTTPS server: pieces, the single-connection retry, the
// size limit, broken bodies, the connection limit and cancellation.
#include <condition_variable>
#include <fstream>
#include <sstream>
#include <thread>

#include "download/engine.h"
#include "download/messages.h"
#include "download_fixture.h"
#include "support/temp_dir.h"

namespace rz::download {
namespace {

using namespace std::chrono_literals;

// The path of this URL is written out again in the request check and in the redirect handler
// below, so the three have to change together.
const std::string DOWNLOAD_URL = "https://nodejs.org/dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz";
// The inner quotes belong to the tag's value. Without a W/ prefix it is a strong validator, the
// kind of tag that HTTP allows in If-Range.
const std::vector<http::Header> STRONG_ETAG = {{"ETag", "\"v1-strong\""}};

// One call of the progress sink, kept in the order the calls took the lock. A call with done 0 and
// an unknown total is what notices() counts.
struct SinkCall {
  std::uint64_t done;
  bool known;
  std::uint64_t total;
};

// A test installs a handler with serve(), runs download_to_file() on a request(), then compares
// the file on disk, the server's request log and the recorded sink calls. GoogleTest builds a new
// fixture for each test, so these start empty, but the cases looped over inside one test share
// them.
class Engine : public DownloadServerTest {
 protected:
  // Builds a request that writes to target.bin in the fixture's directory. The default limit of 2
  // GiB is far above the bodies served here, so size failures appear just where a test passes a
  // smaller one. The looping tests replace path and file together, since the two must name the
  // same target.
  DownloadRequest request(std::uint64_t limit = 2147483648ull) {
    DownloadRequest r;
    r.client = *download_client(catalog::AppId("node"));
    r.url = DOWNLOAD_URL;
    r.path = dir_.path() / "target.bin";
    r.file = std::move(*OutputFile::create_new(r.path));
    r.limit = limit;
    // The flag is shared, not copied: a handler that sets cancel_ while answering is seen by the
    // running download.
    r.cancel = cancel_;
    r.sink = [this](std::uint64_t done, bool known, std::uint64_t total) {
      std::lock_guard lock(sink_mutex_);
      calls_.push_back({done, known, total});
    };
    return r;
  }
  // Binary mode keeps Windows from translating line ends in the random bytes. A missing file reads
  // as an empty string, so the comparison fails instead of throwing.
  std::string target() const {
    std::ifstream in(dir_.path() / "target.bin", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts the calls that put progress back to zero with no known total. The tests expect one when
  // a failed piece forces a restart, and none otherwise. The count runs over all recorded calls,
  // so a loop expecting one per case has to clear calls_ first.
  int notices() {
    std::lock_guard lock(sink_mutex_);
    int n = 0;
    for (const auto& c : calls_) n += (c.done == 0 && !c.known) ? 1 : 0;
    return n;
  }
  std::vector<test::HttpRequest> without_range() const {
    std::vector<test::HttpRequest> out;
    for (const auto& r : server_.requests())
      if (!r.header("range")) out.push_back(r);
    return out;
  }

  test::TempDir dir_;
  // Held by shared pointer so that a handler can keep its own reference to the flag.
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::mutex sink_mutex_;
  std::vector<SinkCall> calls_;
};

// 16777217 is two pieces of 8388608 bytes plus one byte, so the third piece covers the single byte
// at offset 16777216.
TEST_F(Engine, ThreePiecesWithRangeAndIfRange) {
  const std::string blob = pattern(16777217);
  serve([&](const test::HttpRequest& r) { return ranged_reply(blob, r, STRONG_ETAG); });
  auto written = download_to_file(request());
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(*written, blob.size());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 16 MiB strings on a mismatch.
  EXPECT_TRUE(target() == blob);

  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<std::string> ranges;
  for (const auto& r : requests) {
    EXPECT_EQ(r.header("accept-encoding"), "identity");
    EXPECT_EQ(r.target, "/dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz");
    ranges.push_back(r.header("range").value_or("") + " " + r.header("if-range").value_or("-"));
  }
  // The first request comes before the others, which need its validator, so it stays in front. The
  // rest may arrive in either order and are sorted as text, which puts "bytes=16777216" before
  // "bytes=8388608".
  std::sort(ranges.begin() + 1, ranges.end());
  // The "-" stands for a missing If-Range: the first request has no validator to send yet.
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-8388607 -", "bytes=16777216-16777216 \"v1-strong\"",
                                              "bytes=8388608-16777215 \"v1-strong\""}));
  ASSERT_FALSE(calls_.empty());
  EXPECT_EQ(calls_.back().done, blob.size());
  EXPECT_TRUE(calls_.back().known);
  EXPECT_EQ(notices(), 0);
}

// Three pieces, each asked of the original URL and then of the redirect's target, make six
// requests: three per host. Reusing the first redirect's target for later pieces would lower the
// count for nodejs.org.
TEST_F(Engine, EveryPieceFollowsTheRedirectAnew) {
  const Blob blob = blob_of(16777217, 19);
  serve([blob](const test::HttpRequest& r) {
    // The redirect's target has another path, so the second request of a piece falls through to
    // the ranged answer.
    if (r.target == "/dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz")
      return test::Reply::redirect(302, "https://cdn.npmmirror.com/binaries/node/v22.12.0/file.tar.xz");
    return ranged_reply(*blob, r, STRONG_ETAG);
  });
  auto written = download_to_file(request());
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_TRUE(target() == *blob);
  int asked = 0, redirected = 0;
  for (const auto& r : server_.requests()) {
    (r.header("host") == "nodejs.org" ? asked : redirected) += 1;
    // The Range header has to survive the redirect, or the second host would send the whole file
    // for one piece.
    EXPECT_TRUE(r.header("range"));
  }
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(redirected, 3);
  EXPECT_EQ(notices(), 0);
}

// 16777216 bytes is the smallest size fetched in pieces, here exactly two. A weak tag may not be
// used in If-Range, so the second request carries the date instead.
TEST_F(Engine, LastModifiedServesWhenTheTagIsWeak) {
  const std::string blob = pattern(16777216, 3);
  const std::vector<http::Header> validators = {{"ETag", "W/\"weak\""},
                                                {"Last-Modified", "Wed, 01 Jan 2025 00:00:00 GMT"}};
  serve([&](const test::HttpRequest& r) { return ranged_reply(blob, r, validators); });
  ASSERT_TRUE(download_to_file(request()));
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("if-range"), "Wed, 01 Jan 2025 00:00:00 GMT");
  EXPECT_TRUE(target() == blob);
}

// The first answer is a correct 206, but it either lacks a strong tag and a date, or its total is
// one byte below 16777216. The engine then fetches the whole file with a request without Range,
// and the sink gets no restart notice for it.
TEST_F(Engine, UnusableFirstAnswersLeadToOnePlainGet) {
  struct Case {
    std::string name;
    std::size_t size;
    std::vector<http::Header> validators;
  };
  const std::vector<Case> cases = {
      {"weak tag only", 16777217, {{"ETag", "W/\"weak\""}}},
      {"no validator", 16777217, {}},
      {"under 16 MiB", 16777215, STRONG_ETAG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string blob = pattern(c.size, 11);
    // The server's log keeps growing from case to case, so this index marks where the current
    // case's requests begin.
    std::size_t before = server_.requests().size();
    serve([&](const test::HttpRequest& r) { return ranged_reply(blob, r, c.validators); });
    DownloadRequest r = request();
    r.path = dir.path() / "t.bin";
    r.file = std::move(*OutputFile::create_new(r.path));
    ASSERT_TRUE(download_to_file(std::move(r)));
    auto requests = server_.requests();
    ASSERT_EQ(requests.size() - before, 2u);
    EXPECT_EQ(requests[before].header("range"), "bytes=0-8388607");
    EXPECT_FALSE(requests[before + 1].header("range"));
    EXPECT_EQ(notices(), 0);
  }
}

// A 200 in reply to the ranged request already carries the whole file, so its body is written as
// it comes and no second request follows.
TEST_F(Engine, AServerIgnoringRangeIsStreamedFromTheFirstAnswer) {
  const std::string blob = pattern(300000);
  serve([&](const test::HttpRequest&) { return test::Reply::text(200, blob, STRONG_ETAG); });
  auto written = download_to_file(request());
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_TRUE(target() == blob);
  EXPECT_EQ(calls_.back().done, blob.size());
}

// The first piece is answered well and a later one badly. In each case the engine must drop the
// pieces, report one restart to the sink and fetch the whole file with a single plain GET.
TEST_F(Engine, UnusablePieceAnswersRetryOnceOnOneConnection) {
  const Blob blob = blob_of(16777217, 5);
  struct Case {
    std::string name;
    std::function<test::Reply(const test::HttpRequest&)> piece;
  };
  const std::vector<Case> cases = {
      {"one byte more than asked",
       [blob](const test::HttpRequest& r) {
         auto range = *requested_range(r);
         const std::uint64_t end = std::min<std::uint64_t>(range.end, blob->size() - 1);
         test::Reply reply;
         // Written by hand without a Content-Length, so the body ends where the connection closes.
         // Content-Range describes the asked range while one extra "x" follows it: 8388609 bytes
         // for the middle piece.
         reply.raw = "HTTP/1.1 206 Partial Content\r\nETag: \"v1-strong\"\r\nContent-Range: bytes " +
                     std::to_string(range.start) + "-" + std::to_string(end) + "/" + std::to_string(blob->size()) +
                     "\r\nConnection: close\r\n\r\n" + blob->substr(range.start, end - range.start + 1) + "x";
         reply.close = true;
         return reply;
       }},
      {"file changed: 200",
       [blob](const test::HttpRequest&) {
         // This is how a server answers when If-Range no longer matches: the whole new file, which
         // must not be written at a piece's offset.
         return test::Reply::text(200, *blob, {{"ETag", "\"v2\""}});
       }},
      {"other validator",
       [blob](const test::HttpRequest& r) {
         // The range is right but the tag differs from the first answer's, so joining this piece
         // to the first would mix two versions of the file.
         return ranged_reply(*blob, r, {{"ETag", "\"v2\""}});
       }},
      {"short body",
       [blob](const test::HttpRequest& r) {
         test::Reply reply = ranged_reply(*blob, r, STRONG_ETAG);
         reply.limit = 2000;  // the head and a little of the body, then the connection closes
         return reply;
       }},
      {"wrong range",
       [blob](const test::HttpRequest& r) {
         test::Reply reply = ranged_reply(*blob, r, STRONG_ETAG);
         // ranged_reply() puts Content-Range after the validators, so it is taken to be the last
         // header. It now names the first piece's range, whichever piece was asked for.
         reply.headers.back().value = "bytes 0-8388607/16777217";
         return reply;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::size_t before = server_.requests().size();
    {
      std::lock_guard lock(sink_mutex_);
      calls_.clear();
    }
    // Spoils just the ranges that start above zero. The first piece and the plain GET of the retry
    // get good answers, so the download still succeeds.
    serve([blob, piece = c.piece](const test::HttpRequest& r) {
      auto range = requested_range(r);
      if (range && range->start > 0) return piece(r);
      return ranged_reply(*blob, r, STRONG_ETAG);
    });
    DownloadRequest r = request();
    r.path = dir.path() / "t.bin";
    r.file = std::move(*OutputFile::create_new(r.path));
    auto written = download_to_file(std::move(r));
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(notices(), 1);
    std::vector<test::HttpRequest> requests = server_.requests();
    requests.erase(requests.begin(), requests.begin() + static_cast<long>(before));
    int plain = 0;
    for (const auto& req : requests) plain += req.header("range") ? 0 : 1;
    // How many piece requests go out before the failure takes effect depends on timing, so the
    // test fixes the number of plain requests and their place at the end, not the total.
    EXPECT_EQ(plain, 1);
    EXPECT_FALSE(requests.back().header("range"));
    std::ifstream in(dir.path() / "t.bin", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_TRUE(s.str() == *blob);
  }
}

// Failures that a retry does not cure, checked by message and by kind. The limit applies to an
// announced length, to bytes counted while reading, to the total in Content-Range (16777217
// against 16777216) and to the plain GET after a refused range.
TEST_F(Engine, WholeAnswerFailures) {
  struct Case {
    std::string name;
    std::uint64_t limit;
    std::function<test::Reply(const test::HttpRequest&)> reply;
    std::string message;
    EngineFailure kind;
    bool without_file = false;  // the target's file was never made (or already taken)
  };
  // 100 bytes fit the limit of 1000, so the case using this answer can fail just because its file
  // is missing.
  const auto ok_answer = [](const test::HttpRequest&) { return test::Reply::text(200, std::string(100, 'x')); };
  const std::vector<Case> cases = {
      {"announced too large", 1000,
       [](const test::HttpRequest&) { return test::Reply::text(200, std::string(2000, 'x')); }, ENGINE_TOO_LARGE,
       EngineFailure::TooLarge},
      {"grows too large", 1000,
       [](const test::HttpRequest&) {
         test::Reply r;
         // With no length in the head, the excess shows up only while the body is read, once more
         // than 1000 bytes have come.
         r.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(3000, 'x');
         r.close = true;
         return r;
       },
       ENGINE_TOO_LARGE, EngineFailure::TooLarge},
      {"empty body", 1000, [](const test::HttpRequest&) { return test::Reply::text(200, ""); }, ENGINE_LENGTH_MISMATCH,
       EngineFailure::Network},
      {"short body", 1000,
       [](const test::HttpRequest&) {
         test::Reply r = test::Reply::text(200, std::string(100, 'x'));
         r.limit = 60;
         return r;
       },
       ENGINE_BODY_INTERRUPTED, EngineFailure::Network},
      {"not found twice", 1000, [](const test::HttpRequest&) { return test::Reply::text(404, "no"); },
       ENGINE_REQUEST_FAILED, EngineFailure::Network},
      {"a total one over the limit", 16777216,
       [big = blob_of(16777217, 17)](const test::HttpRequest& r) { return ranged_reply(*big, r, STRONG_ETAG); },
       ENGINE_TOO_LARGE, EngineFailure::TooLarge},
      {"too large on the plain GET", 1000,
       [](const test::HttpRequest& r) {
         // Refusing the ranged request leads the engine to the plain GET, whose 2000 bytes then
         // break the limit.
         if (r.header("range")) return test::Reply::text(404, "no");
         return test::Reply::text(200, std::string(2000, 'x'));
       },
       ENGINE_TOO_LARGE, EngineFailure::TooLarge},
      {"no file to write into", 1000, ok_answer, ENGINE_CANNOT_RETRY, EngineFailure::Write, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    serve(c.reply);
    DownloadRequest r = request(c.limit);
    r.path = dir.path() / "t.bin";
    r.file = std::move(*OutputFile::create_new(r.path));
    if (c.without_file) r.file.reset();
    auto written = download_to_file(std::move(r));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, c.message);
    EXPECT_EQ(written.error().kind, c.kind);
  }
}

// Seven pieces: the first plus six counted ones. The first body lasts about 480 ms (eight chunks,
// 60 ms apart), while the six need two rounds of three at about 50 ms. They are therefore done
// before the first connection is free to take a piece, and the count shows the workers alone.
TEST_F(Engine, AtMostThreePieceRequestsBesideTheFirstBody) {
  const std::string blob = pattern(7 * PIECE_SIZE, 9);
  std::mutex m;
  std::condition_variable cv;
  int active = 0, most = 0;
  serve([&](const test::HttpRequest& r) {
    auto range = requested_range(r);
    if (!range || range->start == 0) {
      test::Reply first = ranged_reply(blob, r, STRONG_ETAG);
      // A slow first body, still streaming while the pieces are asked for.
      std::string bytes = "HTTP/1.1 206 Partial Content\r\nETag: \"v1-strong\"\r\nContent-Range: bytes 0-8388607/" +
                          std::to_string(blob.size()) + "\r\nContent-Length: 8388608\r\n\r\n";
      first.chunks.push_back({bytes, 0ms});
      // Eight chunks of 1048576 bytes add up to the announced Content-Length of 8388608.
      for (int i = 0; i < 8; ++i) first.chunks.push_back({blob.substr(i * 1048576, 1048576), 60ms});
      return first;
    }
    std::unique_lock lock(m);
    most = std::max(most, ++active);
    cv.notify_all();
    // Holds a piece until three are active. The timeout lets an engine with fewer connections
    // finish and fail on the count instead of hanging.
    cv.wait_for(lock, 2s, [&] { return active >= 3; });
    lock.unlock();
    // Sleeps without the lock while still counted as active, which gives a fourth request time to
    // arrive and push the maximum above three.
    std::this_thread::sleep_for(50ms);
    lock.lock();
    --active;
    lock.unlock();
    return ranged_reply(blob, r, STRONG_ETAG);
  });
  auto written = download_to_file(request());
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(most, 3);
  EXPECT_EQ(server_.requests().size(), 7u);
  EXPECT_TRUE(target() == blob);
}

TEST_F(Engine, PiecesReuseTheirConnectionsAndTheFirstOneJoinsIn) {
  // The first answer plus five slow pieces: once the first body is done, its connection takes
  // a piece beside the three workers, and the four connections, kept open from piece to piece,
  // carry all of them.
  const Blob blob = blob_of(6 * PIECE_SIZE, 23);
  struct Pieces {
    std::mutex m;
    std::condition_variable cv;
    int active = 0;
    int most = 0;
  };
  // Shared with the handler by value, so a request still being answered after the test body keeps
  // the mutex and counters alive.
  auto state = std::make_shared<Pieces>();
  serve([blob, state](const test::HttpRequest& r) {
    auto range = requested_range(r);
    if (range && range->start > 0) {
      // Each piece is held until four are under way, so the three workers cannot run through
      // the pieces before a slow first body ends and its connection joins in.
      std::unique_lock lock(state->m);
      state->most = std::max(state->most, ++state->active);
      state->cv.notify_all();
      // Waits on the maximum, which never falls, rather than on the active count. Once four pieces
      // have met, the fifth passes straight through instead of waiting ten seconds for company.
      state->cv.wait_for(lock, 10s, [&] { return state->most >= 4; });
      --state->active;
    }
    return ranged_reply(*blob, r, STRONG_ETAG);
  });
  auto written = download_to_file(request());
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_TRUE(target() == *blob);
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 6u);
  // Starts at 1 because the first request is sent before any validator is known.
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].header("if-range"), "\"v1-strong\"");
    EXPECT_EQ(requests[i].header("accept-encoding"), "identity");
  }
  EXPECT_EQ(state->most, 4);
  // Six requests over at most four connections can be met only if connections are reused.
  EXPECT_LE(server_.connections(), 4u);
  EXPECT_EQ(notices(), 0);
}

// The flag is raised from inside the handler, once during the first answer and once during a later
// piece, so both reading paths must notice it in the middle of a body.
TEST_F(Engine, CancelWhileBodiesStream) {
  const Blob blob = blob_of(16777217, 13);
  struct Case {
    std::string name;
    bool in_piece;
  };
  for (const Case& c : {Case{"first answer", false}, Case{"piece", true}}) {
    SCOPED_TRACE(c.name);
    // The previous case left the flag set, which would cancel this one before its first request.
    cancel_->store(false);
    test::TempDir dir;
    serve([blob, in_piece = c.in_piece, cancel = cancel_](const test::HttpRequest& r) {
      auto range = requested_range(r);
      const bool piece = range && range->start > 0;
      // Requests of the other kind get a normal answer. In the piece case the first one must
      // succeed, or no piece would be asked for.
      if (piece != in_piece) return ranged_reply(*blob, r, STRONG_ETAG);
      cancel->store(true);
      test::Reply reply = ranged_reply(*blob, r, STRONG_ETAG);
      // The answer stops partway and then hangs, so the download cannot end by completing and has
      // to end through the flag.
      reply.limit = 5000;
      reply.hang = true;
      return reply;
    });
    DownloadRequest r = request();
    r.path = dir.path() / "t.bin";
    r.file = std::move(*OutputFile::create_new(r.path));
    auto written = download_to_file(std::move(r));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, CANCELLED);
    EXPECT_EQ(written.error().kind, EngineFailure::Cancelled);
  }
  // A flag set before the start must give the same error as one raised during a body.
  cancel_->store(true);
  auto at_once = download_to_file(request());
  EXPECT_EQ(at_once.error().text, CANCELLED);
  EXPECT_EQ(at_once.error().kind, EngineFailure::Cancelled);
}

TEST_F(Engine, WaitCancelledReturnsOnceTheFlagIsSet) {
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(30ms);
    flag.store(true);
  });
  wait_cancelled(flag);
  // Fails if wait_cancelled() returned before the other thread set the flag, about 30 ms after
  // starting.
  EXPECT_TRUE(flag.load());
  // Needed before the locals go: destroying a joinable std::thread ends the process, and the
  // thread refers to flag.
  setter.join();
}

}  // namespace
}  // namespace rz::download
