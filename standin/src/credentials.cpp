/*
 * Keeps the current client id, the ids it replaced and the issued access tokens, all behind one
 * mutex. Client ids come from the seed and a rotation count, so the same seed always yields the
 * same sequence of ids. Each rotation moves the current id into a set, and check_client_id reports
 * ids from that set as retired. Tokens are random, stored by their text with a user and an expiry,
 * and checked either from an "OAuth " header or directly.
 */
#include "tolvena/standin/credentials.hpp"

#include <fmt/format.h>

#include <random>

#include "tolvena/standin/rng.hpp"

namespace tolvena::standin {
namespace {

constexpr std::string_view kAlnum =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

// The same seed and rotation always give the same 32-character id drawn from kAlnum.
std::string client_id_for(std::uint64_t seed, unsigned rotation) {
  Rng rng(seed * 0x2545f4914f6cdd1dULL + rotation + 1);
  std::string id;
  for (int i = 0; i < 32; ++i) id.push_back(kAlnum[rng.below(kAlnum.size())]);
  return id;
}

Credentials::Credentials(std::uint64_t seed) : seed_(seed), client_id_(client_id_for(seed, 0)) {}

std::string Credentials::client_id() const {
  std::lock_guard lock(mutex_);
  return client_id_;
}

unsigned Credentials::rotation() const {
  std::lock_guard lock(mutex_);
  return rotation_;
}

std::string Credentials::rotate_client_id() {
  std::lock_guard lock(mutex_);
  retired_.insert(client_id_);
  client_id_ = client_id_for(seed_, ++rotation_);
  return client_id_;
}

ClientIdCheck Credentials::check_client_id(std::string_view id) const {
  // An empty id counts as missing before the lock is taken. An id that was never current counts as
  // unknown.
  if (id.empty()) return ClientIdCheck::missing;
  std::lock_guard lock(mutex_);
  if (id == client_id_) return ClientIdCheck::valid;
  return retired_.contains(std::string(id)) ? ClientIdCheck::retired : ClientIdCheck::unknown;
}

IssuedToken Credentials::issue(std::int64_t user_id, std::int64_t ttl_s, std::int64_t now_s) {
  // Tokens are secrets, never derived from the seed.
  std::random_device device;
  std::string tail;
  for (int i = 0; i < 24; ++i) tail.push_back(kAlnum[device() % kAlnum.size()]);
  // Tokens have the form "2-<number>-<user id>-<24 random characters>". Expiry is now_s + ttl_s,
  // and check_token treats an expiry at or before now as expired, so a ttl of 0 expires at once.
  IssuedToken t{fmt::format("2-{}-{}-{}", 290000 + device() % 10000, user_id, tail), user_id,
                now_s + ttl_s};
  add(t);
  return t;
}

void Credentials::add(const IssuedToken& token) {
  std::lock_guard lock(mutex_);
  // A token with the same text replaces the earlier entry.
  tokens_[token.token] = token;
}

TokenCheck Credentials::check_authorization(std::string_view header, std::int64_t now_s,
                                            std::int64_t* user_id) const {
  if (header.empty()) return TokenCheck::missing;
  constexpr std::string_view kScheme = "OAuth ";
  // The prefix is case-sensitive and needs the trailing space. "OAuth " with nothing after it
  // reaches check_token empty and is reported missing.
  if (!header.starts_with(kScheme)) return TokenCheck::malformed;
  return check_token(header.substr(kScheme.size()), now_s, user_id);
}

TokenCheck Credentials::check_token(std::string_view token, std::int64_t now_s,
                                    std::int64_t* user_id) const {
  if (token.empty()) return TokenCheck::missing;
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(token);
  if (it == tokens_.end()) return TokenCheck::unknown;
  if (it->second.expires_unix_s <= now_s) return TokenCheck::expired;
  // user_id is written only for a valid token, and only when the pointer is non-null.
  if (user_id != nullptr) *user_id = it->second.user_id;
  return TokenCheck::valid;
}

bool Credentials::revoke(const std::string& token) {
  std::lock_guard lock(mutex_);
  return tokens_.erase(token) > 0;
}

void Credentials::revoke_all() {
  std::lock_guard lock(mutex_);
  tokens_.clear();
}

std::size_t Credentials::token_count() const {
  std::lock_guard lock(mutex_);
  return tokens_.size();
}

std::set<std::string> Credentials::retired_client_ids() const {
  std::lock_guard lock(mutex_);
  return retired_;
}

}  // namespace tolvena::standin
