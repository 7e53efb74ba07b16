// Signatures made by the minisign tool (tests/data/updater, made with `minisign -G -W`,
// `minisign -S` and `minisign -S -l`) against the program's own verifier.
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/base64.h"
#include "support/parse_refusal.h"
#include "support/temp_dir.h"

namespace rz::updater {
namespace {

std::string fixture(const std::string& name) {
  std::string text = test::read_file(std::filesystem::path(RAZOZUZ_TESTDATA_DIR) / "updater" / name);
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

// Replaces line `index` of a signature file.
std::string with_line(const std::string& file, std::size_t index, const std::string& line) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    start = end + 1;
  }
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::string line_of(const std::string& file, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = file.find('\n', start) + 1;
  return file.substr(start, file.find('\n', start) - start);
}

// Flips one bit of byte `at` of the Base64 line `index`, keeping the Base64 canonical.
std::string flip_decoded(const std::string& file, std::size_t index, std::size_t at) {
  std::string bytes = *base64_decode(line_of(file, index));
  bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x01);
  return with_line(file, index, base64_encode(bytes));
}

// The whole road a release takes: the manifest's Base64 signature text, the build's key
// setting, the package bytes and the manifest's version.
Result<void> check(const std::string& key_setting, const std::string& signature_text, const std::string& file,
                   const std::string& version) {
  auto key = parse_public_key_setting(key_setting);
  if (!key) return fail(key.error().text());
  auto sig = parse_signature_setting(signature_text);
  if (!sig) return fail(sig.error().text());
  if (sig->prehashed) {
    Blake2b512 hash;
    // Fed in uneven pieces, as a download hands them over.
    for (std::size_t i = 0; i < file.size(); i += 7) hash.update(std::string_view(file).substr(i, 7));
    return verify_release(*key, *sig, hash.finish(), true, version);
  }
  return verify_release(*key, *sig, file, false, version);
}

TEST(MinisignVerify, SignaturesOfTheMinisignTool) {
  const std::string key = base64_encode(fixture("test.pub"));
  const std::string payload = fixture("payload.bin");
  const std::string prehashed = fixture("prehashed.minisig");
  const std::string legacy = fixture("legacy.minisig");
  std::string flipped_payload = payload;
  flipped_payload[10] ^= 0x20;
  // The trusted comment with one byte changed, the global signature left as it was.
  std::string comment = line_of(prehashed, 2);
  std::string flipped_comment = comment;
  flipped_comment[comment.find("1767")] = '2';

  struct Case {
    const char* name;
    std::string key, signature_file, file, version;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"prehashed", key, prehashed, payload, "0.2.0", true},
      {"legacy", key, legacy, payload, "0.2.0", true},
      {"prehashed, a byte of the file flipped", key, prehashed, flipped_payload, "0.2.0", false},
      {"legacy, a byte of the file flipped", key, legacy, flipped_payload, "0.2.0", false},
      {"prehashed, the file cut short", key, prehashed, payload.substr(0, payload.size() - 1), "0.2.0", false},
      {"a byte of the signature flipped", key, flip_decoded(prehashed, 1, 40), payload, "0.2.0", false},
      {"legacy, a byte of the signature flipped", key, flip_decoded(legacy, 1, 20), payload, "0.2.0", false},
      {"a byte of the global signature flipped", key, flip_decoded(prehashed, 3, 5), payload, "0.2.0", false},
      {"a byte of the trusted comment changed", key, with_line(prehashed, 2, flipped_comment), payload, "0.2.0", false},
      {"a byte of the key id flipped", key, flip_decoded(prehashed, 1, 3), payload, "0.2.0", false},
      {"legacy marked as prehashed", key,
       with_line(legacy, 1, base64_encode("ED" + base64_decode(line_of(legacy, 1))->substr(2))), payload, "0.2.0",
       false},
      {"signed by another key", key, fixture("other-key.minisig"), payload, "0.2.0", false},
      {"checked against another key", base64_encode(fixture("other.pub")), prehashed, payload, "0.2.0", false},
      {"no version in the trusted comment", key, fixture("no-version.minisig"), payload, "0.2.0", false},
      {"signed for another version", key, prehashed, payload, "0.2.1", false},
      {"signed version is a prefix of the wanted one", key, prehashed, payload, "0.2.0-rc.1", false},
      {"wanted version is a prefix of the signed one", key, prehashed, payload, "0.2", false},
  };
  for (const auto& c : cases) {
    auto result = check(c.key, base64_encode(c.signature_file), c.file, c.version);
    EXPECT_EQ(result.has_value(), c.ok) << c.name << (result ? "" : ": " + result.error());
  }
}

TEST(MinisignVerify, RefusesNonCanonicalAndMalformedTexts) {
  const std::string pub = fixture("test.pub");
  const std::string key = base64_encode(pub);
  const std::string payload = fixture("payload.bin");
  const std::string sig_file = fixture("prehashed.minisig");
  const std::string sig = base64_encode(sig_file);
  ASSERT_TRUE(check(key, sig, payload, "0.2.0"));

  // The last symbol of a one-padded text carries two stray bits: "A=" style changes.
  auto stray_bits = [](std::string text) {
    std::size_t last = text.find_last_not_of('=');
    text[last] = text[last] == 'A' ? 'B' : static_cast<char>(text[last] + 1);
    return text;
  };
  auto line1 = line_of(sig_file, 1);  // 74 bytes: one '=' of padding
  ASSERT_EQ(line1.back(), '=');
  auto key_line = line_of(pub, 1);  // 42 bytes: no padding

  struct Case {
    const char* name;
    std::string key, signature;
  };
  const std::vector<Case> cases = {
      {"key setting with a line break", key + "\n", sig},
      {"key setting without its padding", key.substr(0, key.find('=')), sig},
      {"key setting in the URL-safe alphabet",
       [&] {
         std::string k = key;
         for (char& c : k) c = c == '+' ? '-' : c == '/' ? '_' : c;
         return k == key ? std::string("not-base64") : k;
       }(),
       sig},
      {"key setting with stray bits", stray_bits(key), sig},
      {"signature text with stray bits", key, stray_bits(sig)},
      {"signature text with a space", key, sig.substr(0, 8) + " " + sig.substr(8)},
      {"signature line with stray bits", key, base64_encode(with_line(sig_file, 1, stray_bits(line1)))},
      {"key line with a character too many", base64_encode(with_line(pub, 1, key_line + "A")), sig},
      {"signature file without its trusted comment line", key,
       base64_encode(line_of(sig_file, 0) + "\n" + line1 + "\n" + line_of(sig_file, 3) + "\n")},
      {"signature file with a fifth line", key, base64_encode(sig_file + "extra\n")},
      {"signature file with an untrusted first line missing", key, base64_encode(with_line(sig_file, 0, "comment: x"))},
      {"key file of a signature", base64_encode(sig_file), sig},
      {"empty key", "", sig},
      {"empty signature", key, ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(check(c.key, c.signature, payload, "0.2.0")) << c.name;
  }
}

TEST(MinisignFiles, SayWhichLineIsRefused) {
  const std::string pub = fixture("test.pub");
  const std::string sig = fixture("prehashed.minisig");
  const std::string key_line = line_of(pub, 1);
  const std::size_t key_line2 = pub.find('\n') + 1;
  const std::size_t line2 = sig.find('\n') + 1;
  const std::size_t line3 = sig.find('\n', line2) + 1;
  const std::size_t line4 = sig.find('\n', line3) + 1;
  const std::vector<test::Refusal> keys = {
      {"a key file cut after its comment", line_of(pub, 0) + "\n", "not a two-line", TextPosition{key_line2, 2, 1}},
      {"a key file with a third line", pub + "x\n", "not a two-line", TextPosition{pub.size(), 3, 1}},
      {"a key line that is no Base64", with_line(pub, 1, key_line + "A"), "not canonical Base64",
       TextPosition{key_line2, 2, 1}},
      {"a key file without its comment", with_line(pub, 0, "comment: x"), "not a two-line", TextPosition{0, 1, 1}},
  };
  for (const auto& c : keys) test::expect_refusal(parse_public_key_file(c.text), c);
  const std::vector<test::Refusal> signatures = {
      {"a signature without its trusted comment", with_line(sig, 2, "comment: x"), "no trusted comment",
       TextPosition{line3, 3, 1}},
      {"a signature line of the wrong size", with_line(sig, 1, base64_encode("ED1234")), "wrong size",
       TextPosition{line2, 2, 1}},
      {"a global signature that is no Base64", with_line(sig, 3, "****"), "not canonical Base64",
       TextPosition{line4, 4, 1}},
      {"a signature cut after two lines", sig.substr(0, line3), "not a four-line", TextPosition{line3, 3, 1}},
  };
  for (const auto& c : signatures) test::expect_refusal(parse_signature_file(c.text), c);
}

TEST(MinisignVerify, SignedVersionField) {
  struct Case {
    const char* comment;
    std::optional<std::string> version;
  };
  const std::vector<Case> cases = {
      {"timestamp:1\tfile:a.tar.xz\tversion:1.2.3", "1.2.3"},
      {"version:1.2.3 timestamp:1", "1.2.3"},
      {"version:", ""},
      {"timestamp:1\tfile:a\thashed", std::nullopt},
      {"xversion:1.2.3", std::nullopt},
      {"version:1.2.3\tversion:1.2.4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(signed_version(c.comment), c.version) << c.comment;
}

}  // namespace
}  // namespace rz::updater
