// The credential store against a real Secret Service. Runs only inside scripts/with-keyring,
// which starts a private D-Bus session with a throwaway unlocked keyring.
#include "platform/linux/secret_service.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "core/crypto.h"
#include "support/keyring.h"
#include "support/run.h"

namespace rz::platform {
namespace {

#define REQUIRE_KEYRING() \
  if (!test::flag_set("RAZOZUZ_TEST_KEYRING")) GTEST_SKIP() << "needs scripts/with-keyring (RAZOZUZ_TEST_KEYRING=1)"

// The content types of what the service holds for service/entry, read past the store.
std::vector<std::string> stored_content_types(const std::string& service, const std::string& entry) {
  GError* error = nullptr;
  SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  EXPECT_NE(secrets, nullptr) << (error ? error->message : "");
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("username"), const_cast<char*>(entry.c_str()));
  GList* items = secret_service_search_sync(
      secrets, nullptr, attributes, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
      nullptr, &error);
  std::vector<std::string> types;
  for (GList* l = items; l; l = l->next) {
    SecretValue* value = secret_item_get_secret(SECRET_ITEM(l->data));
    types.push_back(value ? secret_value_get_content_type(value) : "(not loaded)");
    if (value) secret_value_unref(value);
  }
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(attributes);
  g_object_unref(secrets);
  return types;
}

// Every test has services of its own, so tests never see each other's entries.
std::string fresh_service() { return "cc.razozuz.desktop.test-" + to_hex(random_bytes(6)); }

TEST(SecretServiceStore, StoresTextAndBytes) {
  REQUIRE_KEYRING();
  const std::string service = fresh_service();
  SecretServiceStore store(service);
  const std::string text = "sk-测试 key";
  ASSERT_TRUE(store.write_text("api-key", text));
  EXPECT_EQ(store.read("api-key").value(), std::optional<std::string>(text));
  EXPECT_EQ(stored_content_types(service, "api-key").size(), 1u);

  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(255 - i);
  bytes += std::string("\0\0\xff", 3);
  ASSERT_TRUE(store.write_bytes("config-backup-key-v1", bytes));
  EXPECT_EQ(store.read("config-backup-key-v1").value(), std::optional<std::string>(bytes));
  // gnome-keyring answers every secret as "text/plain", so the content type sent with the
  // bytes cannot be checked here; the bytes themselves must come back unchanged.
  EXPECT_EQ(stored_content_types(service, "config-backup-key-v1").size(), 1u);
}

TEST(SecretServiceStore, ReplacesAndRemoves) {
  REQUIRE_KEYRING();
  const std::string service = fresh_service();
  SecretServiceStore store(service);
  ASSERT_TRUE(store.write_text("session", "first"));
  ASSERT_TRUE(store.write_bytes("session", std::string("\0second", 7)));
  EXPECT_EQ(store.read("session").value(), std::optional<std::string>(std::string("\0second", 7)));
  EXPECT_EQ(stored_content_types(service, "session").size(), 1u);

  EXPECT_EQ(store.remove("session").value(), true);
  EXPECT_EQ(store.remove("session").value(), false);
  EXPECT_EQ(store.read("session").value(), std::nullopt);
}

TEST(SecretServiceStore, WriteSupersedesCopiesInOtherCollections) {
  REQUIRE_KEYRING();
  const std::string service = fresh_service();
  // An older copy in the in-memory session collection, stored past our store.
  GError* error = nullptr;
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("username"), const_cast<char*>("token"));
  SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  ASSERT_NE(secrets, nullptr);
  SecretValue* old_value = secret_value_new("old", -1, "text/plain");
  const bool stored = secret_service_store_sync(secrets, nullptr, attributes, SECRET_COLLECTION_SESSION, "old copy",
                                                old_value, nullptr, &error);
  secret_value_unref(old_value);
  g_hash_table_unref(attributes);
  g_object_unref(secrets);
  if (!stored) GTEST_SKIP() << "no session collection here: " << (error ? error->message : "");

  SecretServiceStore store(service);
  EXPECT_EQ(store.read("token").value(), std::optional<std::string>("old"));
  ASSERT_TRUE(store.write_text("token", "new"));
  EXPECT_EQ(store.read("token").value(), std::optional<std::string>("new"));
  EXPECT_EQ(stored_content_types(service, "token").size(), 1u);
}

TEST(SecretServiceStore, TellsMissingApartAndKeepsServicesApart) {
  REQUIRE_KEYRING();
  SecretServiceStore ours(fresh_service());
  SecretServiceStore theirs(fresh_service());
  auto missing = ours.read("never-written");
  ASSERT_TRUE(missing) << missing.error().detail;
  EXPECT_EQ(*missing, std::nullopt);

  ASSERT_TRUE(theirs.write_text("shared-name", "theirs"));
  EXPECT_EQ(ours.read("shared-name").value(), std::nullopt);
  EXPECT_EQ(ours.remove("shared-name").value(), false);
  ASSERT_TRUE(ours.write_text("shared-name", "ours"));
  EXPECT_EQ(theirs.read("shared-name").value(), std::optional<std::string>("theirs"));
  EXPECT_EQ(ours.read("shared-name").value(), std::optional<std::string>("ours"));
}

TEST(SecretServiceStore, RefusesEntryNamesThatAreNotText) {
  REQUIRE_KEYRING();
  SecretServiceStore store(fresh_service());
  EXPECT_FALSE(store.write_text("", "x"));
  EXPECT_FALSE(store.read(std::string_view("a\0b", 3)));
  EXPECT_FALSE(store.remove("\xff"));
}

// Locking the collection cannot be undone without a prompt, so the locked case runs in a
// keyring of its own: the test starts this program again inside a fresh with-keyring.
TEST(SecretServiceStore, LockedCollectionIsAFailureNotMissing) {
  REQUIRE_KEYRING();
  if (!std::getenv("RAZOZUZ_TEST_LOCKED_CHILD")) {
    auto self = std::filesystem::read_symlink("/proc/self/exe");
    auto result = test::run("/bin/sh",
                            {(test::source_dir() / "scripts" / "with-keyring").string(), self.string(),
                             "--gtest_filter=SecretServiceStore.LockedCollectionIsAFailureNotMissing"},
                            {{"RAZOZUZ_TEST_LOCKED_CHILD", "1"}});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("locked collection checked"), std::string::npos) << result.out;
    return;
  }
  const std::string service = fresh_service();
  SecretServiceStore store(service);
  ASSERT_TRUE(store.write_text("present", "value"));

  GError* error = nullptr;
  SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(secrets, nullptr);
  SecretCollection* collection =
      secret_collection_for_alias_sync(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  GList* objects = g_list_append(nullptr, collection);
  GList* locked = nullptr;
  ASSERT_GT(secret_service_lock_sync(secrets, objects, nullptr, &locked, &error), 0)
      << (error ? error->message : "nothing locked");
  g_list_free_full(locked, g_object_unref);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(secrets);

  auto read = store.read("present");
  EXPECT_FALSE(read) << "a locked entry must not read as present or missing";
  auto read_missing = store.read("absent");
  EXPECT_FALSE(read_missing) << "a locked collection cannot tell that an entry is missing";
  EXPECT_FALSE(store.write_text("present", "other"));
  EXPECT_FALSE(store.write_bytes("new-entry", "bytes"));
  EXPECT_FALSE(store.remove("present"));
  if (!read) std::cout << "locked collection checked: " << read.error().detail << "\n";
}

}  // namespace
}  // namespace rz::platform
