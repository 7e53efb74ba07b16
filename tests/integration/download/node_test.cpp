// The Node.js source and the redirect policy of the download client against the local server;
// the `latest` answer for node with its one switch between the official base and the mirror.
#include "download/node.h"
#include "download/latest.h"
#include "download/messages.h"
#include "download_fixture.h"

namespace rz::download {
namespace {

// The first entry is the newest but has no LTS name, so the expected answer is 22.12.0, the first
// one whose "lts" is a string.
const std::string NODE_RELEASE_INDEX =
    R"([{"version":"v23.4.0","lts":false},{"version":"v22.12.0","lts":"Jod"},{"version":"v20.18.1","lts":"Iron"}])";

class NodeSource : public DownloadServerTest {
 protected:
  // Gives host and path of each request since the fixture began, in order. Tests that loop over
  // cases must cut off the earlier entries themselves.
  std::vector<std::string> hosts_asked() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.header("host").value_or("") + r.target);
    return out;
  }
};

TEST_F(NodeSource, RedirectsArePolicedHopByHop) {
  struct Case {
    std::string name;
    // Counts all redirects, the one from index.json to hop1 included. With 5, hop1 to hop4
    // redirect and hop5 answers.
    int hops;              // same-host redirects before the answer
    std::string last_hop;  // where the final redirect points, when not the answer
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"five allowed hops", 5, "", "ok"},
      {"a sixth hop", 6, "", NOT_OFFICIAL_SOURCE},
      {"to an unlisted host", 0, "https://evil.example.com/dist/index.json", NOT_OFFICIAL_SOURCE},
      {"to plain http", 0, "http://nodejs.org/dist/index.json", NOT_OFFICIAL_SOURCE},
      {"outside /dist/", 0, "/download/index.json", NOT_OFFICIAL_SOURCE},
      {"to the mirror's download host", 0, "https://cdn.npmmirror.com/binaries/node/index.json", "ok"},
      {"a Location that is no URL: the 3xx is the answer", 0, "https://[::1", DOWNLOAD_FAILED},
  };
  // One client serves all cases, so the hop count has to start afresh with each fetch.
  auto client = *download_client(catalog::AppId("node"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve([&](const test::HttpRequest& r) {
      if (r.target.starts_with("/dist/hop")) {
        // "/dist/hop" is 9 characters long, so the rest of the target is the hop number.
        int n = std::stoi(r.target.substr(9));
        if (n < c.hops) return test::Reply::redirect(302, "/dist/hop" + std::to_string(n + 1));
        return test::Reply::text(200, "ok");
      }
      // The path on the mirror's download host, reached when that redirect is allowed.
      if (r.target == "/binaries/node/index.json") return test::Reply::text(200, "ok");
      if (c.last_hop.empty()) return test::Reply::redirect(301, "/dist/hop1");
      return test::Reply::redirect(307, c.last_hop);
    });
    const std::size_t before = server_.requests().size();
    auto text = fetch_node_text(client, "https://nodejs.org/dist/index.json");
    EXPECT_EQ(text ? *text : text.error().message, c.answer);
    if (!text) {
      // A redirect that breaks the source rules is NotOfficial. A Location that cannot be parsed
      // leaves the 3xx as the final answer, which counts as a Network failure;
      // LatestSwitchesBaseOnceExceptOnARefusedSource depends on this difference.
      EXPECT_EQ(text.error().kind, c.answer == DOWNLOAD_FAILED ? FetchFailure::Network : FetchFailure::NotOfficial);
    }
    // Looks only at this case's requests: a refused host must not even be contacted.
    for (std::size_t i = before; i < server_.requests().size(); ++i)
      EXPECT_NE(server_.requests()[i].header("host"), "evil.example.com");
    if (c.hops == 6) {
      // index.json and hop1 to hop5 are asked; the redirect from hop5 to hop6 is refused before a
      // request is sent.
      EXPECT_EQ(server_.requests().size() - before, 6u);  // the first address and five hops
    }
  }
}

TEST_F(NodeSource, EachHopIsRequestedAtItsSerialisedForm) {
  serve([&](const test::HttpRequest& r) {
    // A relative Location with dot segments and a space. "/dist/./v1/../NEXT.json" resolves to
    // "/dist/NEXT.json" and the space becomes "%20", while the capitals of the path stay.
    if (r.target == "/dist/index.json") return test::Reply::redirect(302, "/dist/./v1/../NEXT.json?a=b c");
    return test::Reply::text(200, "ok");
  });
  // The start address is normalised too: the host is put in lower case and the default port 443 is
  // dropped.
  auto text = fetch_node_text(*download_client(catalog::AppId("node")), "https://NodeJS.org:443/dist/index.json");
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(hosts_asked(),
            (std::vector<std::string>{"nodejs.org/dist/index.json", "nodejs.org/dist/NEXT.json?a=b%20c"}));
}

TEST_F(NodeSource, TextLimitsAndStatus) {
  struct Case {
    std::string name;
    test::Reply reply;
    std::string answer;
    // The default fits the two content failures, too large and not UTF-8, where the server did
    // answer. Only the 404 case overrides it with Network.
    FetchFailure kind = FetchFailure::Other;  // of a failure
  };
  // The limit is inclusive: a text of exactly NODE_TEXT_LIMIT bytes is returned whole, and one
  // byte more is an error and not a shortened text.
  const std::vector<Case> cases = {
      {"exactly 4 MiB", test::Reply::text(200, std::string(NODE_TEXT_LIMIT, 'x')), std::string(NODE_TEXT_LIMIT, 'x')},
      {"one byte more", test::Reply::text(200, std::string(NODE_TEXT_LIMIT + 1, 'x')), NODE_TEXT_TOO_LARGE},
      {"not UTF-8", test::Reply::text(200, "\xff\xfe"), NODE_TEXT_NOT_UTF8},
      {"404", test::Reply::text(404, "[]"), DOWNLOAD_FAILED, FetchFailure::Network},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve([&](const test::HttpRequest&) { return c.reply; });
    auto text =
        fetch_node_text(*download_client(catalog::AppId("node")), "https://npmmirror.com/mirrors/node/index.json");
    // EXPECT_TRUE keeps a failed comparison from printing megabytes of text.
    EXPECT_TRUE((text ? *text : text.error().message) == c.answer);
    if (!text) {
      EXPECT_EQ(text.error().kind, c.kind);
    }
  }
  // Without the slash after "dist" the address is outside the allowed folder, although the host is
  // right.
  auto refused = fetch_node_text(*download_client(catalog::AppId("node")), "https://nodejs.org/dist");
  EXPECT_EQ(refused.error().message, NOT_OFFICIAL_SOURCE);
  EXPECT_EQ(refused.error().kind, FetchFailure::NotOfficial);
  // A cancel ends the fetch as cancelled, not as a failure of the network.
  const std::atomic<bool> cancelled{true};
  auto stopped = fetch_node_text(*download_client(catalog::AppId("node")),
                                 "https://npmmirror.com/mirrors/node/index.json", &cancelled);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, FetchFailure::Cancelled);
  EXPECT_EQ(stopped.error().message, CANCELLED);
}

TEST_F(NodeSource, InstallerSourceFromIndexAndChecksums) {
  // Capital digits on purpose: the digest is handed on exactly as the checksum file spells it.
  const std::string hash(64, 'D');
  serve([&](const test::HttpRequest& r) {
    if (r.target == "/dist/index.json") return test::Reply::text(200, NODE_RELEASE_INDEX);
    // The checksum file lists both packages, and the ".msi" comes first. The right digest is found
    // by file name and not by position. Only v22.12.0 is served, so choosing another release would
    // end in a 404.
    if (r.target == "/dist/v22.12.0/SHASUMS256.txt")
      return test::Reply::text(
          200, std::string(64, '0') + "  node-v22.12.0-x64.msi\n" + hash + "  node-v22.12.0-linux-x64.tar.xz\n");
    return test::Reply::text(404, "");
  });
  // The system is an argument, so the Linux and Windows choices are both tested wherever the test
  // runs.
  auto source = node_installer_source(*download_client(catalog::AppId("node")), node_official_base(), "linux");
  ASSERT_TRUE(source) << source.error().message;
  EXPECT_EQ(source->url, "https://nodejs.org/dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz");
  EXPECT_EQ(source->sha256, hash);
  auto msi = node_installer_source(*download_client(catalog::AppId("node")), node_official_base(), "windows");
  ASSERT_TRUE(msi);
  EXPECT_EQ(msi->url, "https://nodejs.org/dist/v22.12.0/node-v22.12.0-x64.msi");
  EXPECT_EQ(msi->sha256, std::string(64, '0'));
}

TEST_F(NodeSource, LatestSwitchesBaseOnceExceptOnARefusedSource) {
  struct Case {
    std::string name;
    bool mirror;
    std::string official_index;  // "" = 404, "evil" = a redirect to an unlisted host
    std::string mirror_index;
    std::string answer;
    // The exact hosts in order, which shows who was asked first and that there was at most one
    // switch.
    std::vector<std::string> asked;
  };
  // The mirror offers another version than the official index, so the answer alone tells which of
  // the two was used.
  const std::string newer = R"([{"version":"v24.1.0","lts":"Krypton"}])";
  const std::vector<Case> cases = {
      {"official answers", false, NODE_RELEASE_INDEX, newer, "22.12.0", {"nodejs.org/dist/index.json"}},
      {"mirror first", true, NODE_RELEASE_INDEX, newer, "24.1.0", {"npmmirror.com/mirrors/node/index.json"}},
      {"official fails, mirror answers",
       false,
       "",
       newer,
       "24.1.0",
       {"nodejs.org/dist/index.json", "npmmirror.com/mirrors/node/index.json"}},
      {"mirror has no LTS, official answers",
       true,
       NODE_RELEASE_INDEX,
       R"([{"version":"v23.4.0","lts":false}])",
       "22.12.0",
       {"npmmirror.com/mirrors/node/index.json", "nodejs.org/dist/index.json"}},
      {"both fail: the second message",
       false,
       "",
       "{}",
       NODE_INDEX_UNREADABLE,
       {"nodejs.org/dist/index.json", "npmmirror.com/mirrors/node/index.json"}},
      {"refused redirect: no switch", false, "evil", newer, NOT_OFFICIAL_SOURCE, {"nodejs.org/dist/index.json"}},
      {"unusable redirect: the mirror is asked",
       false,
       "badloc",
       newer,
       "24.1.0",
       {"nodejs.org/dist/index.json", "npmmirror.com/mirrors/node/index.json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve([&](const test::HttpRequest& r) {
      if (r.target == "/dist/index.json") {
        // The switch is for a base that fails to deliver. A redirect to a foreign host is a
        // refusal, and it must end the query without trying the mirror.
        if (c.official_index == "evil") return test::Reply::redirect(302, "https://evil.example.com/dist/index.json");
        if (c.official_index == "badloc") return test::Reply::redirect(302, "https://[::1");
        if (c.official_index.empty()) return test::Reply::text(404, "");
        return test::Reply::text(200, c.official_index);
      }
      if (r.target == "/mirrors/node/index.json") return test::Reply::text(200, c.mirror_index);
      return test::Reply::text(404, "");
    });
    const std::size_t before = server_.requests().size();
    auto version = latest_node_version(c.mirror);
    // Here the error is a plain message, without the failure kind that fetch_node_text() reports.
    EXPECT_EQ(version ? *version : version.error(), c.answer);
    auto asked = hosts_asked();
    // Drops the requests of earlier cases, which hosts_asked() still returns.
    asked.erase(asked.begin(), asked.begin() + static_cast<long>(before));
    EXPECT_EQ(asked, c.asked);
  }
}

}  // namespace
}  // namespace rz::download
