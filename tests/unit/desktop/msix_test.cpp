// The Codex App package check reads the identity from the package itself: the publisher id the
// system derives, the ZIP container (ZIP64 too), the manifest checked against its block map,
// and the architecture.
#include "desktop/msix.h"

#include <gtest/gtest.h>

#include <fstream>

#include "archive/zip_reader.h"
#include "desktop/verify.h"
#include "desktop/xml_tags.h"
#include "support/msix_package.h"
#include "support/temp_dir.h"

namespace rz::desktop {
namespace {

// Leaves the architecture out so that each row can append its own; used alone it stands for a
// package that names none.
const std::string CONTOSO = "Name=\"Contoso.App\" Publisher=\"CN=Contoso, O=Contoso, C=US\"";

// The id is a hash of the publisher text in UTF-16, shortened to 64 bits and written as 13
// characters of 5 bits. A change to one character of the publisher, even a quote or a space,
// therefore gives another id.
TEST(MsixPublisherId, MatchesTheSystemsDerivation) {
  // The first is the well-known id of Microsoft's own packages.
  EXPECT_EQ(msix_publisher_id("CN=Microsoft Corporation, O=Microsoft Corporation, L=Redmond, S=Washington, C=US"),
            "8wekyb3d8bbwe");
  EXPECT_EQ(msix_publisher_id("CN=Contoso, O=Contoso, C=US"), "g33x1h0xg23tt");
  // The Codex App's publisher, whose id is the second of CODEX_FAMILIES.
  EXPECT_EQ(msix_publisher_id("CN=\"OpenAI OpCo, LLC\", O=\"OpenAI OpCo, LLC\", L=San Francisco, S=California, C=US"),
            "3k8sg7r9htsxt");
  // The last character lies beyond U+FFFF and takes two UTF-16 units. Converting it to one would
  // change the hash.
  EXPECT_EQ(msix_publisher_id("CN=腾讯 😀"), "gh1m6k87mygh8");  // a surrogate pair in UTF-16
  // Text that is not valid UTF-8 gets no id at all. Replacing the bad byte would give different
  // publishers the same id.
  EXPECT_EQ(msix_publisher_id("CN=\xff"), std::nullopt);
  EXPECT_EQ(msix_publisher_id("CN=\xed\xa0\x80"), std::nullopt);  // an encoded surrogate
}

TEST(MsixIdentity, ReadFromThePackage) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::string manifest;
    bool zip64;
    // Empty means that the package must be refused as a whole; no partly filled identity is
    // returned.
    std::optional<PackageIdentity> identity;
  };
  // Block maps hash a file in blocks of 64 KiB. 70000 characters pass 65536, so the manifest needs
  // a second block and both hashes have to match.
  const std::string big_comment = "<!-- " + std::string(70000, 'x') + " -->";
  // The row with "&amp;" shows the order of work: the reference is decoded first, and the id is
  // then derived from "CN=A & B". The rows with a wrong nesting, another root or an open element
  // show that finding an Identity tag somewhere in the text is not enough.
  const Case cases[] = {
      {"x64", test::manifest_with(CONTOSO + " ProcessorArchitecture=\"x64\""), false,
       PackageIdentity{"Contoso.App_g33x1h0xg23tt", APPX_ARCH_X64}},
      {"ZIP64 layout", test::manifest_with(CONTOSO + " ProcessorArchitecture=\"arm64\""), true,
       PackageIdentity{"Contoso.App_g33x1h0xg23tt", APPX_ARCH_ARM64}},
      {"no architecture is neutral", test::manifest_with(CONTOSO), false,
       PackageIdentity{"Contoso.App_g33x1h0xg23tt", APPX_ARCH_NEUTRAL}},
      {"references decoded", test::manifest_with("Name='A.B' Publisher=\"CN=A &amp; B\" ProcessorArchitecture='x86'"),
       false, PackageIdentity{"A.B_nhrx2ax5fge3a", APPX_ARCH_X86}},
      {"a manifest of two blocks", test::manifest_with(CONTOSO + " ProcessorArchitecture=\"x64\"") + big_comment, false,
       PackageIdentity{"Contoso.App_g33x1h0xg23tt", APPX_ARCH_X64}},
      {"unknown architecture", test::manifest_with(CONTOSO + " ProcessorArchitecture=\"mips\""), false, std::nullopt},
      {"no publisher", test::manifest_with("Name=\"Contoso.App\""), false, std::nullopt},
      {"two identities", test::manifest_with(CONTOSO) + "", false, std::nullopt},
      {"identity not under the package", "<Package><Properties><Identity " + CONTOSO + "/></Properties></Package>",
       false, std::nullopt},
      {"another root", "<Bundle><Identity " + CONTOSO + "/></Bundle>", false, std::nullopt},
      {"a document type", "<!DOCTYPE Package [<!ENTITY x \"y\">]><Package><Identity " + CONTOSO + "/></Package>", false,
       std::nullopt},
      {"unclosed", "<Package><Identity " + CONTOSO + "/>", false, std::nullopt},
      {"unknown entity", test::manifest_with("Name=\"A&nbsp;B\" Publisher=\"CN=A\""), false, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string manifest = c.manifest;
    if (std::string_view(c.what) == "two identities") {
      // A length of 0 makes this an insertion, so a second Identity lands beside the first one,
      // directly under the package. Which of the two applies would be unclear, and the result must
      // be empty.
      manifest.replace(manifest.find("<Properties>"), 0, "<Identity " + CONTOSO + "/>");
    }
    auto file = dir.path() / "p.msix";
    // The map is made for the manifest as it now stands, so a refusal comes from the content of
    // the manifest and not from a hash that differs.
    test::write_msix(file, manifest, c.zip64);
    EXPECT_EQ(read_msix_identity(file), c.identity) << c.what;
  }
}

TEST(XmlTags, AttributeValuesDecodeTheirReferences) {
  struct Case {
    const char* value;
    // Empty means that the whole tag is refused, not just this attribute.
    std::optional<std::string> decoded;
  };
  // A reference must name a character that XML allows. Tab and carriage return are allowed; zero,
  // the surrogate D800, 110000 beyond the end of Unicode and the noncharacter FFFE are not. A bare
  // "&" is no reference and is refused too.
  const Case cases[] = {
      {"a &amp; b &lt;&gt; &quot;&apos;", "a & b <> \"'"},
      {"&#65;&#x42;", "AB"},
      {"&#xe9;&#x4E2D;&#x1F600;", "\u00e9\u4e2d\U0001f600"},
      {"&#x9;&#xD;", "\t\r"},
      {"&#0;", std::nullopt},
      {"&#xD800;", std::nullopt},
      {"&#x110000;", std::nullopt},
      {"&#xFFFE;", std::nullopt},
      {"&#;", std::nullopt},
      {"&#x4G;", std::nullopt},
      {"&nbsp;", std::nullopt},
      {"a & b", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("<e v=\"") + c.value + "\"/>";
    XmlTags tags(text);
    auto tag = tags.next();
    if (c.decoded) {
      // A missing tag is compared as an empty optional, so the check fails with a message instead
      // of reading through an empty result.
      EXPECT_EQ(tag ? tag->attribute("v") : std::nullopt, c.decoded) << c.value;
    } else {
      EXPECT_FALSE(tag) << c.value;
      // next() also returns nothing at the end of the text, so failed() is what tells bad input
      // from a normal end.
      EXPECT_TRUE(tags.failed()) << c.value;
    }
  }
}

TEST(MsixIdentity, TheManifestMustBeTheOneTheBlockMapNames) {
  test::TempDir dir;
  const std::string manifest = test::manifest_with(CONTOSO + " ProcessorArchitecture=\"x64\"");
  std::string other = manifest;
  // Keeping the 11 characters keeps the size that the block map gives, so the hash is the one
  // thing that can show the change.
  other.replace(other.find("Contoso.App"), 11, "Contoso.Bad");  // same size, other bytes
  auto map = test::block_map_for(manifest);
  // In an entry, a third value of false stores the data without compression, and a fourth value of
  // true gives it a wrong checksum.
  auto with = [&](std::vector<test::ZipEntry> entries) {
    auto file = dir.path() / "p.msix";
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before it is read.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << test::make_zip(entries);
    return read_msix_identity(file);
  };
  EXPECT_TRUE(with({{"AppxManifest.xml", manifest}, {"AppxBlockMap.xml", map}}));
  EXPECT_TRUE(with({{"AppxManifest.xml", manifest, false}, {"AppxBlockMap.xml", map, false}}));  // stored
  EXPECT_FALSE(with({{"AppxManifest.xml", other}, {"AppxBlockMap.xml", map}}));
  // Both entries are required: a manifest without a map cannot be checked, and a map alone has no
  // identity.
  EXPECT_FALSE(with({{"AppxManifest.xml", manifest}}));
  EXPECT_FALSE(with({{"AppxBlockMap.xml", map}}));
  // Two entries of one name are refused even with equal content, since two readers could pick
  // different ones.
  EXPECT_FALSE(with({{"AppxManifest.xml", manifest}, {"AppxManifest.xml", manifest}, {"AppxBlockMap.xml", map}}));
  EXPECT_FALSE(with({{"AppxManifest.xml", manifest, true, true}, {"AppxBlockMap.xml", map}}));  // CRC-32
  // Entry names are compared with their case, so this manifest counts as missing.
  EXPECT_FALSE(with({{"appxmanifest.xml", manifest}, {"AppxBlockMap.xml", map}}));
  std::string wrong_size = map;
  // Puts a 1 in front of the first size in the map, so that 300 would read 1300. The hashes stay
  // right, which shows that the size is checked by itself.
  wrong_size.replace(wrong_size.find("Size=\""), 6, "Size=\"1");
  EXPECT_FALSE(with({{"AppxManifest.xml", manifest}, {"AppxBlockMap.xml", wrong_size}}));
  std::string other_method = map;
  // Changes the name of the hash method and leaves the hash values alone. A map that names another
  // method is refused, although its values would still match.
  other_method.replace(other_method.find("xmlenc#sha256"), 13, "xmldsig#sha1");
  EXPECT_FALSE(with({{"AppxManifest.xml", manifest}, {"AppxBlockMap.xml", other_method}}));
}

TEST(ZipReader, RefusesWhatIsNoArchiveOrTooLarge) {
  test::TempDir dir;
  // Writes the bytes to a file and reads entry "a" from it, with a cap of 1 MiB unless the call
  // gives another.
  auto read = [&](const std::string& bytes, std::uint64_t cap = 1 << 20) {
    auto file = dir.write("a.zip", bytes);
    return archive::read_zip_entry(file, "a", cap);
  };
  const std::string zip = test::make_zip({{"a", std::string(5000, 'z')}});
  ASSERT_TRUE(read(zip));
  EXPECT_EQ(*read(zip), std::string(5000, 'z'));
  // The cap applies to the unpacked size: 4999 is one byte below the entry's 5000, although the
  // packed data is much shorter.
  EXPECT_EQ(read(zip, 4999).error().kind, archive::ZipErrorKind::TooLarge);
  // The archive is found from its end record, which has to finish exactly at the end of the file.
  // One byte too few here and extra bytes further down are both reported as Corrupt.
  EXPECT_EQ(read(zip.substr(0, zip.size() - 1)).error().kind, archive::ZipErrorKind::Corrupt);
  EXPECT_EQ(read("PK not really").error().kind, archive::ZipErrorKind::Corrupt);
  EXPECT_EQ(read(zip + "trailing").error().kind, archive::ZipErrorKind::Corrupt);
  // A sound archive without the entry gives Missing, so callers can tell it from a damaged file.
  EXPECT_EQ(read(test::make_zip({{"b", "x"}})).error().kind, archive::ZipErrorKind::Missing);
  EXPECT_EQ(archive::read_zip_entry(dir.path() / "none.zip", "a", 10).error().kind, archive::ZipErrorKind::Io);
}

TEST(CodexPackage, FamilyAndArchitectureMustFitTheMachine) {
  struct Case {
    const char* family;
    std::uint32_t arch;
    const char* machine;
    bool ok;
  };
  // Either family is accepted, but the architecture must be the machine's own. Neutral and x86
  // packages are refused on x86_64 even though such a machine can run them.
  const Case cases[] = {
      {"OpenAI.Codex_2p2nqsd0c76g0", APPX_ARCH_X64, "x86_64", true},
      {"OpenAI.Codex_3k8sg7r9htsxt", APPX_ARCH_ARM64, "aarch64", true},
      {"OpenAI.Codex_2p2nqsd0c76g0", APPX_ARCH_ARM64, "x86_64", false},
      {"OpenAI.Codex_2p2nqsd0c76g0", APPX_ARCH_X64, "aarch64", false},
      {"OpenAI.Codex_2p2nqsd0c76g0", APPX_ARCH_NEUTRAL, "x86_64", false},
      {"OpenAI.Codex_2p2nqsd0c76g0", APPX_ARCH_X86, "x86_64", false},
      {"Other.App_2p2nqsd0c76g0", APPX_ARCH_X64, "x86_64", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codex_identity_fits({c.family, c.arch}, c.machine), c.ok)
        << c.family << " " << c.arch << " " << c.machine;
  }
  // A package of another publisher, and a file that is no package, do not fit.
  test::TempDir dir;
  // This package is well formed and its architecture fits, so the family alone causes the refusal.
  test::write_msix(dir.path() / "p.msix", test::manifest_with(CONTOSO + " ProcessorArchitecture=\"x64\""));
  EXPECT_FALSE(check_codex_package(dir.path() / "p.msix", "x86_64"));
  // A file that cannot be read as a package gives a plain false here, with no separate error for
  // the caller to handle.
  EXPECT_FALSE(check_codex_package(dir.write("q.msix", "MZ"), "x86_64"));
}

TEST(CodexPackage, TheCodexAppsOwnPackageFitsItsMachineOnly) {
  test::TempDir dir;
  auto file = dir.path() / "Codex.msix";
  test::write_msix(file, test::manifest_with(test::codex_app_identity("x64")));
  auto identity = read_msix_identity(file);
  ASSERT_TRUE(identity);
  // Ties the helper's identity to a family that the code accepts; if the two drifted apart, the
  // true rows below would fail for a reason that has nothing to do with the machine.
  EXPECT_EQ(identity->family_name, "OpenAI.Codex_3k8sg7r9htsxt");
  EXPECT_TRUE(is_codex_family(identity->family_name));

  struct Case {
    const char* what;
    std::string identity;
    const char* machine;
    bool zip64;
    bool ok;
  };
  // The name is the same, but the publisher text differs, so its id and with it the family name
  // differ. The package name alone does not identify the application.
  const std::string other_publisher =
      "Name=\"OpenAI.Codex\" Publisher=\"CN=OpenAI OpCo, LLC, O=OpenAI OpCo, LLC, C=US\" ProcessorArchitecture=\"x64\"";
  std::string other_name = test::codex_app_identity("x64");
  // Changes the case of the last letter only, so the comparison with the known families has to be
  // exact.
  other_name.replace(other_name.find("OpenAI.Codex"), 12, "OpenAI.CodeX");
  const Case cases[] = {
      {"x64 on x86_64", test::codex_app_identity("x64"), "x86_64", false, true},
      {"arm64 on aarch64", test::codex_app_identity("arm64"), "aarch64", false, true},
      {"ZIP64 layout", test::codex_app_identity("x64"), "x86_64", true, true},
      {"x64 on aarch64", test::codex_app_identity("x64"), "aarch64", false, false},
      {"arm64 on x86_64", test::codex_app_identity("arm64"), "x86_64", false, false},
      {"x86 on x86_64", test::codex_app_identity("x86"), "x86_64", false, false},
      {"neutral", test::codex_app_identity("neutral"), "x86_64", false, false},
      {"another publisher's OpenAI.Codex", other_publisher, "x86_64", false, false},
      {"another name of the publisher", other_name, "x86_64", false, false},
  };
  for (const auto& c : cases) {
    test::write_msix(file, test::manifest_with(c.identity), c.zip64);
    EXPECT_EQ(check_codex_package(file, c.machine), c.ok) << c.what;
  }

  // A package signed for x86 whose manifest was changed to x64 afterwards: the block map still
  // names the signed manifest, so the package does not fit.
  const std::string signed_manifest = test::manifest_with(test::codex_app_identity("x86"));
  const std::string changed = test::manifest_with(test::codex_app_identity("x64"));
  // "x86" and "x64" have the same length, so both manifests have the same size and the size check
  // passes. Were they to differ, the refusal below would no longer show that the hash is compared.
  ASSERT_EQ(signed_manifest.size(), changed.size());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << test::make_zip({{"AppxManifest.xml", changed}, {"AppxBlockMap.xml", test::block_map_for(signed_manifest)}});
  EXPECT_FALSE(check_codex_package(file, "x86_64"));
}

}  // namespace
}  // namespace rz::desktop
