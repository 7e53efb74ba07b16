#include "platform/linux/secret_service.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/text.h"

// A SecretService whose prompts fail at once instead of showing anything: libsecret runs every
// prompt the service asks for through these class methods, the synchronous calls included.
extern "C" {

typedef struct {
  SecretService parent;
} RzQuietService;

typedef struct {
  SecretServiceClass parent_class;
} RzQuietServiceClass;

static GType rz_quiet_service_get_type(void);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-function"
G_DEFINE_TYPE(RzQuietService, rz_quiet_service, SECRET_TYPE_SERVICE)
#pragma GCC diagnostic pop

static GVariant* rz_quiet_prompt_sync(SecretService*, SecretPrompt*, GCancellable*, const GVariantType*,
                                      GError** error) {
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "the store asked for a prompt");
  return nullptr;
}

static void rz_quiet_prompt_async(SecretService* self, SecretPrompt*, const GVariantType*, GCancellable*,
                                  GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(self, nullptr, callback, user_data);
  g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "the store asked for a prompt");
  g_object_unref(task);
}

static GVariant* rz_quiet_prompt_finish(SecretService*, GAsyncResult* result, GError** error) {
  return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

static void rz_quiet_service_class_init(RzQuietServiceClass* klass) {
  auto* service_class = reinterpret_cast<SecretServiceClass*>(klass);
  service_class->prompt_sync = rz_quiet_prompt_sync;
  service_class->prompt_async = rz_quiet_prompt_async;
  service_class->prompt_finish = rz_quiet_prompt_finish;
}

static void rz_quiet_service_init(RzQuietService*) {}

}  // extern "C"

namespace rz::platform {
namespace {

const SecretSchema* schema() {
  static const SecretSchema value = [] {
    SecretSchema s{};
    s.name = "cc.razozuz.desktop.Credential";
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &value;
}

std::unexpected<CredentialError> failure(std::string detail) {
  return std::unexpected(CredentialError{std::move(detail)});
}

std::unexpected<CredentialError> failure(std::string_view what, GError* error) {
  std::string detail(what);
  if (error) {
    detail += ": ";
    detail += error->message;
    g_error_free(error);
  }
  return failure(std::move(detail));
}

template <class T>
struct GObjectUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref<T>>;

struct HashUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};

// The items a search found, released together.
struct ItemList {
  GList* list = nullptr;
  ~ItemList() { g_list_free_full(list, g_object_unref); }
};

// Cancels the calls of one operation when they take longer than the bound.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout) : cancellable_(g_cancellable_new()) {
    watcher_ = std::thread([this, timeout] {
      std::unique_lock lock(mutex_);
      if (!done_cv_.wait_for(lock, timeout, [this] { return done_; })) g_cancellable_cancel(cancellable_.get());
    });
  }
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    watcher_.join();
  }
  GCancellable* get() const { return cancellable_.get(); }

 private:
  GRef<GCancellable> cancellable_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread watcher_;
};

// One operation on the service: the connection, the deadline and the entry's attributes.
class Session {
 public:
  Session(const std::string& service, std::string entry, std::chrono::milliseconds timeout)
      : service_name_(service), entry_(std::move(entry)), deadline_(timeout) {}

  CredentialResult<void> open() {
    if (entry_.empty() || entry_.find('\0') != std::string::npos || !is_valid_utf8(entry_))
      return failure("entry names must be non-empty UTF-8 text");
    GError* error = nullptr;
    service_.reset(secret_service_open_sync(rz_quiet_service_get_type(), nullptr, SECRET_SERVICE_OPEN_SESSION,
                                            deadline_.get(), &error));
    if (!service_) return failure("cannot reach the Secret Service", error);
    attributes_.reset(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes_.get(), const_cast<char*>("service"), const_cast<char*>(service_name_.c_str()));
    g_hash_table_insert(attributes_.get(), const_cast<char*>("username"), const_cast<char*>(entry_.c_str()));
    return {};
  }

  // Every item of the entry, locked or not; secrets loaded for the unlocked ones when asked.
  CredentialResult<void> search(ItemList& items, bool load_secrets) {
    GError* error = nullptr;
    int flags = SECRET_SEARCH_ALL;
    if (load_secrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
    items.list = secret_service_search_sync(service_.get(), schema(), attributes_.get(),
                                            static_cast<SecretSearchFlags>(flags), deadline_.get(), &error);
    if (error) return failure("search failed", error);
    for (GList* l = items.list; l; l = l->next)
      if (secret_item_get_locked(SECRET_ITEM(l->data))) return failure("the entry is locked");
    return {};
  }

  // The default collection, failing when it is locked; null when there is none.
  CredentialResult<GRef<SecretCollection>> default_collection() {
    GError* error = nullptr;
    GRef<SecretCollection> collection(secret_collection_for_alias_sync(
        service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline_.get(), &error));
    if (error) return failure("cannot find the default collection", error);
    if (collection && secret_collection_get_locked(collection.get()))
      return failure("the default collection is locked");
    return collection;
  }

  SecretService* service() const { return service_.get(); }
  GHashTable* attributes() const { return attributes_.get(); }
  GCancellable* cancellable() const { return deadline_.get(); }
  const std::string& entry() const { return entry_; }

 private:
  std::string service_name_;
  std::string entry_;
  Deadline deadline_;
  GRef<SecretService> service_;
  std::unique_ptr<GHashTable, HashUnref> attributes_;
};

}  // namespace

CredentialResult<std::optional<std::string>> SecretServiceStore::read(std::string_view entry) {
  Session session(service_, std::string(entry), timeout_);
  if (auto opened = session.open(); !opened) return std::unexpected(opened.error());
  ItemList items;
  if (auto found = session.search(items, true); !found) return std::unexpected(found.error());
  // Should there be several (another collection may hold an older copy), the newest wins.
  SecretItem* newest = nullptr;
  for (GList* l = items.list; l; l = l->next) {
    auto* item = SECRET_ITEM(l->data);
    if (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest)) newest = item;
  }
  if (!newest) {
    // A locked default collection may hide what it holds: that is no answer, not "missing".
    if (auto collection = session.default_collection(); !collection) return std::unexpected(collection.error());
    return std::optional<std::string>();
  }
  std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(newest));
  if (!value) return failure("the entry's secret could not be loaded");
  gsize length = 0;
  const gchar* data = secret_value_get(value.get(), &length);
  return std::optional<std::string>(std::string(data, length));
}

CredentialResult<void> SecretServiceStore::write_text(std::string_view entry, std::string_view text) {
  return write(entry, text, "text/plain");
}

CredentialResult<void> SecretServiceStore::write_bytes(std::string_view entry, std::string_view bytes) {
  return write(entry, bytes, "application/octet-stream");
}

CredentialResult<void> SecretServiceStore::write(std::string_view entry, std::string_view secret,
                                                 const char* content_type) {
  Session session(service_, std::string(entry), timeout_);
  if (auto opened = session.open(); !opened) return opened;
  // A locked copy could not be replaced and would shadow or outlive the new value.
  ItemList items;
  if (auto found = session.search(items, false); !found) return found;

  auto collection = session.default_collection();
  if (!collection) return std::unexpected(collection.error());
  // Without a default collection the service would have to create one, which prompts.
  if (!*collection) return failure("the store has no default collection");

  std::unique_ptr<SecretValue, ValueUnref> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), content_type));
  const std::string label = service_ + ": " + session.entry();
  const std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection->get()));
  GError* error = nullptr;
  if (!secret_service_store_sync(session.service(), schema(), session.attributes(), path.c_str(), label.c_str(),
                                 value.get(), session.cancellable(), &error))
    return failure("storing the entry failed", error);
  // The store replaced the copy in the default collection; copies elsewhere would compete with
  // the new value on reading.
  for (GList* l = items.list; l; l = l->next) {
    const std::string item_path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(l->data));
    if (item_path.starts_with(path + "/")) continue;
    if (!secret_item_delete_sync(SECRET_ITEM(l->data), session.cancellable(), &error))
      return failure("an older copy of the entry could not be deleted", error);
  }
  return {};
}

CredentialResult<bool> SecretServiceStore::remove(std::string_view entry) {
  Session session(service_, std::string(entry), timeout_);
  if (auto opened = session.open(); !opened) return std::unexpected(opened.error());
  ItemList items;
  if (auto found = session.search(items, false); !found) return std::unexpected(found.error());
  if (!items.list) {
    if (auto collection = session.default_collection(); !collection) return std::unexpected(collection.error());
    return false;
  }
  bool removed = false;
  for (GList* l = items.list; l; l = l->next) {
    GError* error = nullptr;
    if (!secret_item_delete_sync(SECRET_ITEM(l->data), session.cancellable(), &error))
      return failure("deleting the entry failed", error);
    removed = true;
  }
  return removed;
}

}  // namespace rz::platform
