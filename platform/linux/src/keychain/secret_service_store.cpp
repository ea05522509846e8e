#include "tolvena/platform/secret_service_store.hpp"

#include <fmt/format.h>
#include <libsecret/secret.h>

#include <string_view>

#include "glib/glib_types.hpp"
#include "tolvena/log.hpp"

namespace tolvena::platform {
namespace {

constexpr const char* kTarget = "tolvena_platform_linux::keychain";

using ServicePtr = glib::Owned<SecretService, g_object_unref>;
using AttributesPtr = glib::Owned<GHashTable, g_hash_table_unref>;
using ValuePtr = glib::Owned<SecretValue, secret_value_unref>;

// Without the schema name in the match, items that `secret-tool` stored (schema
// org.freedesktop.Secret.Generic) and ours find each other.
const SecretSchema* schema() {
  static const SecretSchema s = {"io.vardell.tolvena.Secret",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

AttributesPtr attributes(const std::string& service, const std::string& account) {
  return AttributesPtr(secret_attributes_build(schema(), "service", service.c_str(), "account",
                                               account.c_str(), nullptr));
}

// The shared connection to the Secret Service (which the bus may start).
ServicePtr open(const std::string& service, const std::string& account) {
  glib::ErrorPtr error;
  ServicePtr handle(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
  if (!handle) {
    log::get(kTarget)->warn("keychain open({}/{}): {}", service, account, glib::message_of(error));
  }
  return handle;
}

// Items of another schema (say, stored with secret-tool) under the same service
// and account would shadow ours on lookup: after a store only ours may remain.
void remove_foreign_items(SecretService* handle, GHashTable* attrs, const std::string& service,
                          const std::string& account) {
  glib::ErrorPtr error;
  GList* items =
      secret_service_search_sync(handle, schema(), attrs, SECRET_SEARCH_ALL, nullptr, error.out());
  for (GList* it = items; it != nullptr; it = it->next) {
    auto* item = static_cast<SecretItem*>(it->data);
    gchar* schema_name = secret_item_get_schema_name(item);
    const bool ours = schema_name != nullptr && std::string_view(schema_name) == schema()->name;
    g_free(schema_name);
    if (!ours && !secret_item_delete_sync(item, nullptr, error.out())) {
      log::get(kTarget)->warn("keychain delete({}/{}): {}", service, account,
                              glib::message_of(error));
    }
  }
  g_list_free_full(items, g_object_unref);
}

}  // namespace

SecretRead SecretServiceStore::read(const std::string& service, const std::string& account) {
  auto handle = open(service, account);
  if (!handle) return SecretRead::failed();
  glib::ErrorPtr error;
  ValuePtr value(secret_service_lookup_sync(
      handle.get(), schema(), attributes(service, account).get(), nullptr, error.out()));
  if (error) {
    log::get(kTarget)->warn("keychain read({}/{}): {}", service, account, glib::message_of(error));
    return SecretRead::failed();
  }
  if (!value) return SecretRead::missing();
  gsize length = 0;
  const gchar* data = secret_value_get(value.get(), &length);
  std::string text(data, length);
  if (is_blank(text)) return SecretRead::missing();
  return SecretRead::found(std::move(text));
}

bool SecretServiceStore::write(const std::string& service, const std::string& account,
                               const std::string& value) {
  auto handle = open(service, account);
  if (!handle) return false;
  glib::ErrorPtr error;
  ValuePtr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
  const auto label = fmt::format("tolvena: {}/{}", service, account);
  const auto attrs = attributes(service, account);
  if (!secret_service_store_sync(handle.get(), schema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                 label.c_str(), secret.get(), nullptr, error.out())) {
    log::get(kTarget)->warn("keychain write({}/{}): {}", service, account, glib::message_of(error));
    return false;
  }
  remove_foreign_items(handle.get(), attrs.get(), service, account);
  return true;
}

void SecretServiceStore::remove(const std::string& service, const std::string& account) {
  auto handle = open(service, account);
  if (!handle) return;
  glib::ErrorPtr error;
  // False without an error means there was nothing to delete, which is fine.
  if (!secret_service_clear_sync(handle.get(), schema(), attributes(service, account).get(),
                                 nullptr, error.out()) &&
      error) {
    log::get(kTarget)->warn("keychain delete({}/{}): {}", service, account,
                            glib::message_of(error));
  }
}

}  // namespace tolvena::platform
