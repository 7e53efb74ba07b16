/*
 * Checks that the files built into the program match the frontend build on disk, how the asset
 * server answers requests for them, and how the content policy is put together. One test walks the
 * real embedded table; the other server tests use small tables made here from Brotli-compressed
 * strings. A request goes from URI to table entry to decompressed bytes, and an entry whose bytes
 * do not decompress to the recorded size ends as a 404.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "shell/assets.h"
#include "shell/bridge.h"
#include "shell/config.h"
#include "support/temp_dir.h"

namespace rz::shell {
namespace {

namespace fs = std::filesystem;

std::string brotli(std::string_view bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  // size went in as the room available and came back as the length written, so this cuts the
  // unused tail, which would otherwise be part of the stored stream.
  out.resize(size);
  return out;
}

const std::string POLICY_WITH_DIGEST =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "script-src 'self' 'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='; "
    "connect-src 'self' ipc: http://ipc.localhost";

TEST(EmbeddedAssets, EveryBuiltFileRoundTripsByteForByte) {
  fs::path dist{std::string(embedded_assets_source())};
  ASSERT_TRUE(fs::is_directory(dist)) << dist;
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    // Keys take the table's form, with a leading slash and forward slashes on each platform, so
    // the two sets can be compared directly.
    if (entry.is_regular_file()) on_disk.insert("/" + fs::relative(entry.path(), dist).generic_string());
  }
  std::set<std::string> in_table;
  AssetServer server(embedded_assets(), "policy");
  for (const auto& asset : embedded_assets()) {
    in_table.insert(std::string(asset.path));
    // The leading slash must go: joining dist with "/index.html" would drop dist instead of
    // extending it.
    std::string expected = rz::test::read_file(dist / std::string(asset.path.substr(1)));
    auto bytes = decompress(asset);
    ASSERT_TRUE(bytes) << asset.path;
    EXPECT_EQ(*bytes, expected) << asset.path;
    EXPECT_EQ(asset.size, expected.size()) << asset.path;
    Response response = server.serve(std::string(APP_ORIGIN) + std::string(asset.path));
    EXPECT_EQ(response.status, 200) << asset.path;
    EXPECT_EQ(response.body, expected) << asset.path;
    EXPECT_EQ(response.content_type, asset.content_type) << asset.path;
  }
  // The loop proves only that table entries exist on disk; equal sets also catch a built file that
  // did not reach the table.
  EXPECT_EQ(in_table, on_disk);
  EXPECT_TRUE(in_table.contains("/index.html"));
}

TEST(EmbeddedAssets, ContentTypesFollowTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Through a table made here, so the case holds whatever the frontend build holds.
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-D-H1u-Ok.js", "text/javascript; charset=utf-8"},
      {"/assets/index-DLOZ8F46.css", "text/css; charset=utf-8"},
      {"/assets/razozuz-DE8am8g1.svg", "image/svg+xml"},
      {"/assets/chatgpt-By2zo6mA.PNG", "image/png"},
      {"/assets/blob", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    std::string stored = brotli("x");
    // The last field is the decompressed length, 1 for "x", not the length of stored.
    EmbeddedAsset asset{c.path, c.type, stored, 1};
    AssetServer server(std::span<const EmbeddedAsset>(&asset, 1), "p");
    EXPECT_EQ(server.serve(std::string("app://localhost") + c.path).content_type, c.type) << c.path;
  }
}

// Members are initialised in declaration order: the compressed strings need the plain ones, the
// table needs both, and the server needs the table. Moving one above what it reads would use an
// object not yet constructed.
class AssetServerTest : public ::testing::Test {
 protected:
  std::string page = "<!doctype html><title>Razozuz</title>";
  std::string script = "console.log(1)";
  std::string page_stored = brotli(page);
  std::string script_stored = brotli(script);
  std::string broken = "not brotli at all";
  // script has 14 bytes, so the last entry records 13 and its stream yields one byte too many.
  std::vector<EmbeddedAsset> table{
      {"/index.html", "text/html; charset=utf-8", page_stored, page.size()},
      {"/assets/app.js", "text/javascript; charset=utf-8", script_stored, script.size()},
      {"/assets/broken.js", "text/javascript; charset=utf-8", broken, 10},
      // A stream that holds more than the table says it should.
      {"/assets/long.js", "text/javascript; charset=utf-8", script_stored, script.size() - 1},
  };
  AssetServer server{table, POLICY_WITH_DIGEST};
};

TEST_F(AssetServerTest, HtmlCarriesThePolicyAndEveryAnswerAllowsTheOrigin) {
  Response html = server.serve("app://localhost/index.html");
  ASSERT_EQ(html.status, 200);
  EXPECT_EQ(html.body, page);
  ASSERT_NE(html.header("Content-Security-Policy"), nullptr);
  EXPECT_EQ(*html.header("Content-Security-Policy"), POLICY_WITH_DIGEST);
  ASSERT_NE(html.header("Access-Control-Allow-Origin"), nullptr);

  Response js = server.serve("app://localhost/assets/app.js");
  EXPECT_EQ(js.status, 200);
  EXPECT_EQ(js.body, script);
  // A script answer carries no policy, though the server was given one; the origin header is on it
  // and on the 404 below as well.
  EXPECT_EQ(js.header("Content-Security-Policy"), nullptr);
  EXPECT_NE(js.header("Access-Control-Allow-Origin"), nullptr);

  Response missing = server.serve("app://localhost/nothing.html");
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.header("Access-Control-Allow-Origin"), nullptr);
}

TEST_F(AssetServerTest, LookupIsByExactPath) {
  // Query and fragment are cut off before the lookup, so this finds /index.html.
  EXPECT_EQ(server.serve("app://localhost/index.html?x=1#top").status, 200);
  const char* not_found[] = {
      "app://localhost/",             // no index fallback
      "app://localhost/INDEX.HTML",   // case matters
      "app://localhost/index.html/",  // trailing slash
      "app://localhost//index.html",  // doubled slash
      "app://localhost/assets/../index.html",
      "app://localhost/%69ndex.html",  // escapes are not decoded
      "app://localhost.example/index.html",
      "app://localhost:8080/index.html",
      "app://other/index.html",
      "https://localhost/index.html",
      "app://localhost/assets/broken.js",  // stored bytes that are not Brotli
      "app://localhost/assets/long.js",    // more bytes than recorded
      "",
  };
  for (const char* uri : not_found) EXPECT_EQ(server.serve(uri).status, 404) << uri;
}

TEST(ContentSecurityPolicy, HtmlPolicyIsThePagePolicyPlusTheShellDigest) {
  EXPECT_EQ(CONTENT_SECURITY_POLICY.size(), 139u);
  EXPECT_EQ(CONTENT_SECURITY_POLICY,
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'; "
            "connect-src 'self' ipc: http://ipc.localhost");
  std::string empty_digest = csp_script_digest("");
  EXPECT_EQ(empty_digest, "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // Two quotes, the 7 characters of sha256- and 44 of Base64 make 53.
  EXPECT_EQ(empty_digest.size(), 53u);
  // The digest goes in after 'self' within script-src. With its space it adds 54 characters and
  // takes the policy from 139 to 193.
  EXPECT_EQ(html_content_security_policy(std::span<const std::string>(&empty_digest, 1)), POLICY_WITH_DIGEST);
  EXPECT_EQ(html_content_security_policy({}), CONTENT_SECURITY_POLICY);
  // The shell's own script is what the digest stands for, and the key never changes it.
  std::string digest = csp_script_digest(bridge_script_body());
  EXPECT_EQ(digest.size(), 53u);
  // Text that depends on the key must come after the shared body: the digest covers the body
  // alone, so a key inside it would change the hash.
  EXPECT_TRUE(bridge_script("k1").starts_with(bridge_script_body()));
  EXPECT_TRUE(bridge_script("k2").starts_with(bridge_script_body()));
}

}  // namespace
}  // namespace rz::shell
