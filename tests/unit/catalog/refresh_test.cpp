// The signed catalog: envelope verification, the candidate rules and accepting a newer catalog.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "app/app_handle.h"
#include "catalog/builtin.h"
#include "catalog/cli_registry.h"
#include "catalog/directory.h"
#include "catalog/refresh.h"
#include "core/base64.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/temporary_files.h"
#include "support/fakes.h"
#include "support/https_server.h"
#include "support/parse_refusal.h"
#include "support/temp_dir.h"

namespace rz::catalog {
namespace {

// A throwaway Ed25519 key pair.
class SigningKey {
 public:
  // The null arguments select OpenSSL's default library context and no property query. The pointer
  // owns the key and frees it with EVP_PKEY_free.
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
  std::string public_raw() const {
    unsigned char raw[32];
    // OpenSSL reads size as the room in the buffer and writes back the length used, so it has to
    // start at 32, the length of a raw Ed25519 public key.
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &size);
    return std::string(reinterpret_cast<char*>(raw), size);
  }
  std::string public_base64() const { return base64_encode(public_raw()); }
  std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL then takes the message only
    // in the single EVP_DigestSign call, not piece by piece.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
    // An Ed25519 signature is 64 bytes: the point R in the first 32 and the scalar s in the last
    // 32. The refusal test below relies on this layout.
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return std::string(reinterpret_cast<char*>(signature), size);
  }

 private:
  // Being a unique_ptr, the key makes SigningKey movable but not copyable, so assigning a fresh
  // SigningKey() replaces the old key and frees it.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// The payload goes in as a JSON string, not as a nested object. The signature covers that string's
// unescaped bytes, so no later formatting of the envelope can change what was signed.
std::string envelope(std::string_view payload, std::string_view signature_base64) {
  Json body = {{"payload", payload}, {"signature", signature_base64}};
  return body.dump();
}

// Returns a fresh copy that a test may change freely. It uses EXPECT because gtest's ASSERT macros
// return without a value and do not compile in a function that returns one.
Catalog builtin() {
  auto catalog = read_catalog(BUILTIN_CATALOG);
  EXPECT_TRUE(catalog);
  return *catalog;
}

// The JSON text of a catalog: revision and the written applications.
std::string catalog_text(const Catalog& catalog) {
  Value doc = Value::object();
  doc["revision"] = catalog.revision;
  doc["apps"] = write_apps(catalog.apps);
  return doc.dump();
}

// Builds an application that passes the candidate rules when the id does, so a case can break one
// rule at a time. The id is also used as the bin and inside the package: new_cli("npx") therefore
// has the bin "npx" and the package "@scope/npx".
App new_cli(std::string id) {
  App app;
  app.id = AppId(id);
  app.name = id;
  app.icon = id;
  app.vendor = "V";
  app.kind = Kind::Cli;
  app.description = "d";
  app.homepage = "https://example.com/" + id;
  app.bin = id;
  app.package = "@scope/" + id;
  return app;
}

App& find(Catalog& catalog, std::string_view id) {
  for (App& app : catalog.apps) {
    if (app.id.text() == id) return app;
  }
  // Throwing makes a misspelt id fail the test loudly; otherwise a case that expects a refusal
  // could change nothing and mislead.
  throw std::out_of_range(std::string(id));
}

TEST(CatalogValidation, CandidateRules) {
  struct Case {
    std::string name;
    std::function<void(Catalog&)> change;
    bool accepted;
  };
  // Each case changes one aspect of the built-in catalog, which has revision 2 and five
  // applications. A candidate may not go below that revision and may not lose a built-in
  // application, but the order of the list is free. For the built-in ids the kind, package and bin
  // are fixed.
  const std::vector<Case> cases = {
      {"the built-in catalog", [](Catalog&) {}, true},
      {"revision 1", [](Catalog& c) { c.revision = 1; }, false},
      {"revision 3", [](Catalog& c) { c.revision = 3; }, true},
      {"reordered", [](Catalog& c) { std::reverse(c.apps.begin(), c.apps.end()); }, true},
      {"40 apps",
       [](Catalog& c) {
         // Five built-in applications and 35 more make 40, the largest number accepted.
         for (int i = 0; i < 35; ++i) c.apps.push_back(new_cli("tool-" + std::to_string(i)));
       },
       true},
      {"41 apps",
       [](Catalog& c) {
         // One more than the case above: 5 + 36 = 41.
         for (int i = 0; i < 36; ++i) c.apps.push_back(new_cli("tool-" + std::to_string(i)));
       },
       false},
      {"new cli app", [](Catalog& c) { c.apps.push_back(new_cli("my-app")); }, true},
      {"id with a capital", [](Catalog& c) { c.apps.push_back(new_cli("My-App")); }, false},
      {"id with an underscore", [](Catalog& c) { c.apps.push_back(new_cli("my_app")); }, false},
      {"repeated id", [](Catalog& c) { c.apps.push_back(c.apps[0]); }, false},
      {"new desktop app",
       [](Catalog& c) {
         // Everything but the kind is as in an accepted application, so the refusal comes from the
         // kind: a catalog may add cli applications but not desktop ones.
         App a = new_cli("desk");
         a.kind = Kind::Desktop;
         c.apps.push_back(a);
       },
       false},
      {"new cli app without bin",
       [](Catalog& c) {
         // A reader takes a cli record without a bin, so this rule rests on the validation alone.
         App a = new_cli("tool");
         a.bin.reset();
         c.apps.push_back(a);
       },
       false},
      {"new cli app with a reserved bin",
       [](Catalog& c) {
         // The id "tool" is fine here; the bin by itself is enough for a refusal, because "npm" is
         // a reserved command.
         App a = new_cli("tool");
         a.bin = "npm";
         c.apps.push_back(a);
       },
       false},
      {"homepage http", [](Catalog& c) { find(c, "node").homepage = "http://nodejs.org/"; }, false},
      {"homepage HTTPS", [](Catalog& c) { find(c, "node").homepage = "HTTPS://nodejs.org/"; }, false},
      {"homepage bare https://", [](Catalog& c) { find(c, "node").homepage = "https://"; }, true},
      {"names and texts changed",
       [](Catalog& c) {
         // Fields that a newer catalog may change even for a built-in application. A desktop
         // application may also carry a minNode, and an asset needs no sha256.
         App& a = find(c, "codex-app");
         a.name = "X";
         a.alias.reset();
         a.icon = "y";
         a.vendor = "Z";
         a.description = "new";
         a.min_node = 3;
         a.assets["windows-x86_64"] = Asset{"https://dl.example.com/a.msix", std::nullopt};
       },
       true},
      {"codex with another package", [](Catalog& c) { find(c, "codex").package = "@openai/codex2"; }, false},
      {"claude without package", [](Catalog& c) { find(c, "claude").package.reset(); }, false},
      {"claude with another bin", [](Catalog& c) { find(c, "claude").bin = "claude2"; }, false},
      {"desktop app gains a bin", [](Catalog& c) { find(c, "workbuddy").bin = "wb"; }, false},
      {"kind changed", [](Catalog& c) { find(c, "workbuddy").kind = Kind::Cli; }, false},
      {"claude with AGENTS.md", [](Catalog& c) { find(c, "claude").instruction_file = "AGENTS.md"; }, false},
      {"codex with AGENTS.md", [](Catalog& c) { find(c, "codex").instruction_file = "AGENTS.md"; }, true},
      {"codex without instruction file", [](Catalog& c) { find(c, "codex").instruction_file.reset(); }, true},
      {"codex with GEMINI.md", [](Catalog& c) { find(c, "codex").instruction_file = "GEMINI.md"; }, false},
      {"instruction file on a desktop app", [](Catalog& c) { find(c, "workbuddy").instruction_file = "AGENTS.md"; },
       false},
      {"unknown instruction file",
       [](Catalog& c) {
         // The file name must be a known one even for a new application, for which no particular
         // file is expected.
         App a = new_cli("tool");
         a.instruction_file = "README.md";
         c.apps.push_back(a);
       },
       false},
      {"cli version latest", [](Catalog& c) { find(c, "codex").version = "latest"; }, false},
      {"cli version 1.2", [](Catalog& c) { find(c, "codex").version = "1.2"; }, false},
      {"cli version v1.2.3", [](Catalog& c) { find(c, "codex").version = "v1.2.3"; }, false},
      {"cli version 1.2.3-rc.1", [](Catalog& c) { find(c, "codex").version = "1.2.3-rc.1"; }, true},
      {"cli version 1.2.3+build.5", [](Catalog& c) { find(c, "codex").version = "1.2.3+build.5"; }, true},
      {"cli version 01.2.3", [](Catalog& c) { find(c, "codex").version = "01.2.3"; }, false},
      {"cli version with a space", [](Catalog& c) { find(c, "codex").version = "1.2.3 "; }, false},
      {"new cli app with a version",
       [](Catalog& c) {
         // New applications follow the same version form as the built-in cli ones: three numbers
         // without leading zeros or a "v", then an optional pre-release or build part. A desktop
         // application is not held to it, as "latest" on workbuddy shows.
         App a = new_cli("tool");
         a.version = "2.0.0";
         c.apps.push_back(a);
       },
       true},
      {"new cli app named like a reserved command", [](Catalog& c) { c.apps.push_back(new_cli("npx")); }, false},
      {"new cli app with a plain package",
       [](Catalog& c) {
         // The package need not have a scope.
         App a = new_cli("tool");
         a.package = "tool";
         c.apps.push_back(a);
       },
       true},
      {"new cli app without package",
       [](Catalog& c) {
         App a = new_cli("tool");
         a.package.reset();
         c.apps.push_back(a);
       },
       false},
      {"empty id", [](Catalog& c) { c.apps.push_back(new_cli("")); }, false},
      {"hidden new cli app",
       [](Catalog& c) {
         // Hiding is open to new applications and to workbuddy, but not to node.
         App a = new_cli("tool");
         a.hidden = true;
         c.apps.push_back(a);
       },
       true},
      {"desktop version latest", [](Catalog& c) { find(c, "workbuddy").version = "latest"; }, true},
      {"node hidden", [](Catalog& c) { find(c, "node").hidden = true; }, false},
      {"workbuddy hidden", [](Catalog& c) { find(c, "workbuddy").hidden = true; }, true},
      {"workbuddy dropped",
       [](Catalog& c) { std::erase_if(c.apps, [](const App& a) { return a.id.text() == "workbuddy"; }); }, false},
  };
  for (const auto& c : cases) {
    // The candidate is built anew for each case, so no change carries over into the next one.
    Catalog candidate = builtin();
    c.change(candidate);
    EXPECT_EQ(validate_catalog(candidate), c.accepted) << c.name;
  }
}

class EnvelopeTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of declaration, and each of the next ones uses those
  // before it: the payload is the text of newer, and the signature needs both key and payload.
  // Reordering them would read members not yet built. gtest makes a new fixture for each test, so
  // each test has its own key.
  SigningKey key;
  Catalog newer = [] {
    Catalog c = builtin();
    // One above the built-in revision 2, so the catalog counts as newer when it is accepted.
    c.revision = 3;
    return c;
  }();
  std::string payload = catalog_text(newer);
  std::string signature = base64_encode(key.sign(payload));
};

TEST_F(EnvelopeTest, AcceptsASignedNewerCatalog) {
  // The key is passed as Base64 of its 32 raw bytes, and what comes back is the catalog read from
  // the payload.
  auto catalog = verify_envelope(envelope(payload, signature), key.public_base64());
  ASSERT_TRUE(catalog);
  EXPECT_EQ(*catalog, newer);
  // Surrounding white space of the key is ignored.
  EXPECT_TRUE(verify_envelope(envelope(payload, signature), " " + key.public_base64() + "\n"));
}

TEST_F(EnvelopeTest, RefusesWhatDoesNotVerify) {
  SigningKey other;
  std::string key64 = key.public_base64();
  std::string tampered = payload;
  // A space before the closing brace leaves the JSON valid and its meaning unchanged, so only the
  // signature can tell this payload from the signed one.
  tampered.insert(tampered.size() - 1, " ");
  std::string raw_signature = key.sign(payload);
  const std::string order_l =  // the group order, little-endian
      std::string("\xed\xd3\xf5\x5c\x1a\x63\x12\x58\xd6\x9c\xf7\xa2\xde\xf9\xde\x14", 16) + std::string(15, '\0') +
      "\x10";
  // Adds the group order to s, the last 32 bytes of the signature. The sum is the same scalar
  // modulo the order, so the equation still holds, and only a check that s is below the order
  // refuses it. This keeps one message from having two valid signatures.
  std::string s_plus_l = raw_signature;
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // The bytes are added from the lowest up with a carry. For example, 0xff + 0xed is 0x1ec: the
    // byte becomes 0xec and 1 is carried to the next.
    unsigned sum = static_cast<unsigned char>(s_plus_l[32 + i]) + static_cast<unsigned char>(order_l[i]) + carry;
    s_plus_l[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  // The identity point as key and R, with s = 0, satisfies the equation for every message.
  const std::string identity = std::string("\x01", 1) + std::string(31, '\0');
  // A key whose signature of the payload holds '+' or '/', so that its URL-safe spelling really
  // differs; about one key in fifteen signs without either, so draw until one does.
  SigningKey url_key;
  std::string url_signature = base64_encode(url_key.sign(payload));
  // The bound keeps the loop finite; if no draw succeeds, the assertion after it reports that.
  for (int i = 0; i < 1000 && url_signature.find_first_of("+/") == std::string::npos; ++i) {
    url_key = SigningKey();
    url_signature = base64_encode(url_key.sign(payload));
  }
  ASSERT_NE(url_signature.find_first_of("+/"), std::string::npos);
  // The usual spelling of this signature must verify first, so that the refusal of its URL-safe
  // spelling below can come only from the alphabet.
  ASSERT_TRUE(verify_envelope(envelope(payload, url_signature), url_key.public_base64()));

  struct Case {
    std::string name;
    std::string body;
    std::string key;
  };
  // The key cases keep the signature right and spoil only the key. 32 bytes encode to 44
  // characters ending in one "=", and dropping that fill is already a refusal. Keys of 31 and 33
  // bytes are well-formed Base64 of the wrong length. White space is forgiven around the key but
  // not around the signature. The last case adds a byte that can never occur in UTF-8.
  const std::vector<Case> cases = {
      {"tampered payload", envelope(tampered, signature), key64},
      {"another key", envelope(payload, signature), other.public_base64()},
      {"key without its fill", envelope(payload, signature), key64.substr(0, key64.size() - 1)},
      {"key of 31 bytes", envelope(payload, signature), base64_encode(key.public_raw().substr(1))},
      {"key of 33 bytes", envelope(payload, signature), base64_encode(key.public_raw() + "x")},
      {"signature with a trailing space", envelope(payload, signature + " "), key64},
      {"signature of 63 bytes", envelope(payload, base64_encode(raw_signature.substr(0, 63))), key64},
      {"signature in the URL-safe alphabet",
       envelope(payload,
                [&] {
                  std::string s = url_signature;
                  // '+' and '/' become '-' and '_', the URL-safe symbols for the same values, so a
                  // tolerant decoder would get the very same bytes.
                  for (char& ch : s) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
                  return s;
                }()),
       url_key.public_base64()},
      {"s not below the group order", envelope(payload, base64_encode(s_plus_l)), key64},
      {"small-order key", envelope(payload, base64_encode(identity + std::string(32, '\0'))), base64_encode(identity)},
      {"signature missing", Json{{"payload", payload}}.dump(), key64},
      {"signature repeated",
       R"({"payload":)" + Json(payload).dump() + R"(,"signature":")" + signature + R"(","signature":")" + signature +
           R"("})",
       key64},
      {"not JSON", "payload=" + payload, key64},
      {"invalid UTF-8", envelope(payload, signature) + "\xff", key64},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(verify_envelope(c.body, c.key)) << c.name;
  }
  // Stray bits in the last Base64 symbol: same bytes, non-canonical text.
  std::string stray = signature;
  // 64 bytes are 21 groups of three and one byte over, so the Base64 text is 88 characters long
  // and ends in "==". The last real symbol is therefore the third from the end.
  ASSERT_EQ(stray.substr(stray.size() - 2), "==");
  char& last = stray[stray.size() - 3];
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // That symbol carries only two bits of the last byte; its lower four are unused and zero in
  // canonical text. Setting the lowest changes the spelling but not the bytes: 'Q', value 16,
  // becomes 'R', value 17.
  last = alphabet[alphabet.find(last) | 1];
  if (stray != signature) {
    EXPECT_FALSE(verify_envelope(envelope(payload, stray), key64));
  }
}

TEST_F(EnvelopeTest, RefusesASignedCatalogThatBreaksTheRules) {
  Catalog dropped = newer;
  // The last application of the built-in list is node, which a candidate may not drop. The
  // signature is made over the shortened text, so it verifies, and the refusal comes from the
  // candidate rules.
  dropped.apps.pop_back();
  std::string dropped_text = catalog_text(dropped);
  EXPECT_FALSE(verify_envelope(envelope(dropped_text, base64_encode(key.sign(dropped_text))), key.public_base64()));
  // Signed correctly and valid JSON, but without apps, so it fails when the payload is read as a
  // catalog.
  std::string not_catalog = R"({"revision":3})";
  EXPECT_FALSE(verify_envelope(envelope(not_catalog, base64_encode(key.sign(not_catalog))), key.public_base64()));
}

TEST(EnvelopeReader, SaysWhereARefusalStands) {
  // Positions are counted as for the catalog reader. A missing member is placed at the start of
  // the envelope, a repeated one at its second name, and one of a wrong type at its name.
  const std::vector<test::Refusal> cases = {
      {"a truncated text", R"({"payload":"p)", "invalid string", TextPosition{13, 1, 14}},
      {"a bad token on line 3", "{\n\"payload\": \"p\",\n\"signature\": x}", "invalid literal",
       TextPosition{31, 3, 14}},
      {"a member given twice", R"({"payload":"p","payload":"q","signature":"s"})", "duplicate field `payload`",
       TextPosition{15, 1, 16}},
      {"the signature missing", R"({"payload":"p"})", "missing field `signature`", TextPosition{0, 1, 1}},
      {"the signature no text", "{\"payload\":\"p\",\n\"signature\":1}", "invalid type for `signature`",
       TextPosition{16, 2, 1}},
  };
  for (const auto& c : cases) test::expect_refusal(read_envelope(c.text), c);
}

TEST_F(EnvelopeTest, BodyLimitIsCountedOnTheWholeBody) {
  std::string body = envelope(payload, signature);
  // The next line subtracts unsigned sizes, which would wrap to a huge number if the envelope were
  // already over the limit.
  ASSERT_LT(body.size(), CATALOG_BODY_LIMIT);
  // JSON allows white space after the document, so the padding alters the size and nothing else. A
  // body of exactly the limit passes, and a single space more is refused although its signature is
  // still right.
  body.append(CATALOG_BODY_LIMIT - body.size(), ' ');
  EXPECT_TRUE(verify_envelope(body, key.public_base64()));
  body.push_back(' ');
  EXPECT_FALSE(verify_envelope(body, key.public_base64()));
}

// The handle is built from the four members before it, so it has to stay last: members are
// initialised from the top down and destroyed in reverse.
struct Handle {
  test::RecordingUi ui;
  test::FakePorts ports;
  app::Runtime runtime;
  app::States states;
  app::AppHandle handle{ui, ports.ports(), runtime, states};
};

// Adds to the signed envelope an application state whose current catalog is the built-in one, and
// a signed newer catalog with the extra application "my-tool". Whether that application can be
// looked up tells the tests which catalog is in force.
class AcceptTest : public EnvelopeTest {
 protected:
  void SetUp() override {
    // The folder "data" is only named, not created, so its mere existence later shows that
    // something was written to the cache.
    h.ports.folders.local_app_data_dir = dir.path() / "data";
    // Sets the catalog in force to revision 2, against which the revision of an accepted body is
    // compared.
    h.states.directory.set(builtin_directory());
    with_tool = newer;
    with_tool.apps.push_back(new_cli("my-tool"));
    with_tool_payload = catalog_text(with_tool);
    // The payload differs from the fixture's own, so it needs a signature of its own.
    body = envelope(with_tool_payload, base64_encode(key.sign(with_tool_payload)));
  }
  // The registry belongs to the process, not to the handle, so entries left here would reach later
  // tests that expect it to be empty.
  void TearDown() override { replace_cli_registry({}); }

  test::TempDir dir;
  Handle h;
  Catalog with_tool;
  std::string with_tool_payload;
  std::string body;
};

TEST_F(AcceptTest, NewerCatalogIsCachedAndSwappedInWithTheRegistry) {
  ASSERT_TRUE(accept_catalog_body(h.handle, body, key.public_base64()));
  auto path = catalog_cache_path(h.handle);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.path() / "data" / "cc.razozuz.desktop" / "cache" / "catalog.json");
  // The cache holds the envelope byte for byte as received, signature included, and not just the
  // payload.
  EXPECT_EQ(dir.read("data/cc.razozuz.desktop/cache/catalog.json"), body);
  EXPECT_TRUE(lookup_app(h.handle, AppId("my-tool")));
  // Only the added application is registered; the built-in claude and codex are in the catalog but
  // not among these entries.
  EXPECT_EQ(cli_registry_entries(), (std::vector<CliSpec>{{"my-tool", "my-tool", "@scope/my-tool"}}));

  // The same revision again is verified but changes nothing.
  Catalog same = with_tool;
  same.apps.pop_back();
  std::string same_text = catalog_text(same);
  ASSERT_TRUE(
      accept_catalog_body(h.handle, envelope(same_text, base64_encode(key.sign(same_text))), key.public_base64()));
  EXPECT_TRUE(lookup_app(h.handle, AppId("my-tool")));
  EXPECT_EQ(dir.read("data/cc.razozuz.desktop/cache/catalog.json"), body);
}

// The cache is written through a temporary file of ours, so what a refresh cut short left there
// goes with the next one.
TEST_F(AcceptTest, TheCacheWriteTakesAwayWhatAnEndedWriteLeft) {
  // This process's id with another start (Linux keeps the boot before a "/"): one that ended.
  const platform::ProcessIdentity self = platform::current_process();
  const auto slash = self.start.rfind('/');
  // Replaces the part of the start after the last "/" and keeps what precedes it: "boot/500"
  // becomes "boot/1", and a start without a slash becomes plain "1". With the same pid but another
  // start, the identity stands for a process that is no longer running.
  const platform::ProcessIdentity ended{self.pid,
                                        (slash == std::string::npos ? "" : self.start.substr(0, slash + 1)) + "1"};
  auto left = platform::owned_temporary_name(ended);
  ASSERT_TRUE(left);
  // The name must come from owned_temporary_name, because that is what marks the file as one of
  // ours and names its owner.
  dir.write("data/cc.razozuz.desktop/cache/" + *left, "cut short");
  ASSERT_TRUE(accept_catalog_body(h.handle, body, key.public_base64()));
  EXPECT_EQ(dir.read("data/cc.razozuz.desktop/cache/catalog.json"), body);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "data/cc.razozuz.desktop/cache"))
    names.push_back(platform::utf8_from_path(entry.path().filename()));
  // Exactly one name may remain: the leftover is gone, and so is the temporary file of this write.
  EXPECT_EQ(names, std::vector<std::string>{"catalog.json"});
}

TEST_F(AcceptTest, RevisionNotHigherLeavesEverythingAlone) {
  // Revision 2 passes the candidate rules but is not above the current one. The added application
  // makes the text differ, so a swap would be noticed.
  Catalog current = builtin();
  current.apps.push_back(new_cli("my-tool"));
  std::string text = catalog_text(current);  // revision 2, like the current catalog
  ASSERT_TRUE(accept_catalog_body(h.handle, envelope(text, base64_encode(key.sign(text))), key.public_base64()));
  EXPECT_FALSE(lookup_app(h.handle, AppId("my-tool")));
  // Not even the folder of the cache is created when there is nothing to accept.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
}

TEST_F(AcceptTest, FailuresKeepThePreviousCatalog) {
  // The key is a fresh one that did not sign the body, so the verification fails before the cache
  // is touched.
  auto refused = accept_catalog_body(h.handle, body, SigningKey().public_base64());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "应用目录校验失败，保留上次可用的目录。");

  // An ordinary file takes the place of a folder on the way to the cache, so creating the cache
  // folder fails although the body verifies.
  dir.write("data/cc.razozuz.desktop", "a file where the folder should be");
  auto blocked = accept_catalog_body(h.handle, body, key.public_base64());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), "无法创建目录缓存");

  // Without a local data folder there is no cache path at all, which has its own message.
  h.ports.folders.local_app_data_dir.reset();
  auto nowhere = accept_catalog_body(h.handle, body, key.public_base64());
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error(), "无法定位缓存目录");

  // Checked after all three failures: a body that verified but could not be cached must change
  // neither the catalog in force nor the registry.
  EXPECT_FALSE(lookup_app(h.handle, AppId("my-tool")));
  EXPECT_TRUE(cli_registry_entries().empty());
}

TEST(CatalogRefresh, NoSourceIsConfigured) { EXPECT_FALSE(configured_catalog_source()); }

// The whole road against a local server standing in for the catalog source.
class RefreshTest : public AcceptTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, since it prepares the handle and the signed body that the
    // server will send.
    AcceptTest::SetUp();
    // The value "*" exempts all hosts from a proxy, so one set in the environment cannot draw the
    // requests away from the local server.
    platform::set_environment_variable("no_proxy", "*");
    // Lets the catalog address used in refresh() reach the local server; the host matches the name
    // given to the server below.
    http::set_settings(server.settings({"catalog.example:443"}));
  }
  void TearDown() override {
    // The HTTP settings are shared by the process, so they are put back before the base fixture
    // cleans up.
    http::set_settings({});
    AcceptTest::TearDown();
  }
  Status refresh() {
    return refresh_catalog(h.handle, CatalogSource{"https://catalog.example/catalog.json", key.public_base64()});
  }
  // The envelope padded with trailing white space to exactly `size` bytes.
  std::string padded(std::size_t size) const {
    std::string text = body;
    text.append(size - text.size(), ' ');
    return text;
  }

  // The server's handler reads this member at each request, so a test chooses the reply by
  // assigning it before refresh(). It is declared before the server and so outlives it.
  test::Reply answer = test::Reply::text(200, "");
  test::HttpsServer server{[this](const test::HttpRequest&) { return answer; }, {.names = {"catalog.example"}}};
};

TEST_F(RefreshTest, ABodyOfExactlyTheLimitIsVerifiedAndAccepted) {
  // The limit is inclusive over the network as well, just as in verify_envelope.
  answer = test::Reply::text(200, padded(CATALOG_BODY_LIMIT));
  ASSERT_TRUE(refresh());
  EXPECT_TRUE(lookup_app(h.handle, AppId("my-tool")));
  // The trailing padding is cached too, as the body is stored unchanged.
  EXPECT_EQ(dir.read("data/cc.razozuz.desktop/cache/catalog.json"), padded(CATALOG_BODY_LIMIT));
  // One refresh makes one request, with no retry or preliminary query.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
}

TEST_F(RefreshTest, FailuresOfTheDownloadKeepTheCatalog) {
  test::Reply unannounced = test::Reply::text(200, padded(CATALOG_BODY_LIMIT + 1));
  // Without an announced length, the excess can be noticed only while the body is being read, and
  // closing the connection is what marks the body's end.
  unannounced.add_content_length = false;
  unannounced.close = true;
  test::Reply cut = test::Reply::text(200, body);
  cut.limit = 200;  // the head and a part of the body, then the connection ends
  cut.close = true;
  struct Case {
    std::string name;
    test::Reply reply;
    std::string message;
  };
  // Two messages divide the failures: a body that is too large or does not verify is a failed
  // check, while a bad status or a broken transfer is a failed fetch. The envelope under 404 would
  // verify, so the status has to be judged by itself. With status 500 and too large a body, the
  // status decides the message.
  const std::vector<Case> cases = {
      {"one byte over the limit", test::Reply::text(200, padded(CATALOG_BODY_LIMIT + 1)),
       "应用目录校验失败，保留上次可用的目录。"},
      {"over the limit without a length", unannounced, "应用目录校验失败，保留上次可用的目录。"},
      {"a valid envelope under status 404", test::Reply::text(404, body), "无法获取最新版本，请切换下载源或检查网络。"},
      {"status 500 with a large body", test::Reply::text(500, padded(CATALOG_BODY_LIMIT + 1)),
       "无法获取最新版本，请切换下载源或检查网络。"},
      {"a body cut short", cut, "无法获取最新版本，请切换下载源或检查网络。"},
      {"a body that does not verify", test::Reply::text(200, envelope(with_tool_payload, "AAAA")),
       "应用目录校验失败，保留上次可用的目录。"},
  };
  for (const auto& c : cases) {
    answer = c.reply;
    auto result = refresh();
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.message) << c.name;
    // Checked in each round, since a catalog let in by one case would otherwise go unnoticed until
    // the end.
    EXPECT_FALSE(lookup_app(h.handle, AppId("my-tool"))) << c.name;
    EXPECT_TRUE(cli_registry_entries().empty()) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
}

TEST_F(RefreshTest, AnUnreachableSourceIsAFetchFailure) {
  // Nothing is expected to listen on port 1 of the local machine, so the connection fails without
  // the test needing a network. Such a failure gives the same message as a bad status.
  auto result = refresh_catalog(h.handle, CatalogSource{"https://127.0.0.1:1/catalog.json", key.public_base64()});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "无法获取最新版本，请切换下载源或检查网络。");
}

}  // namespace
}  // namespace rz::catalog
