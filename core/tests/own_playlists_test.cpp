// The person's own playlists against an HTTPS server playing the service:
// edits show at once, go out one write at a time with quick ones merged,
// and a refusal puts back what the service holds.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/viewmodel/library.hpp"

namespace tolvena::testing {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

struct ServedPlaylist {
  std::string title;
  bool isPublic = true;
  std::vector<std::uint64_t> ids;
  std::uint64_t owner = 7;
};

// Playlists as the service keeps them, changed by the writes it takes.
class PlaylistService {
 public:
  explicit PlaylistService(HttpsTestServer& server) : server_(server) {
    server.on("GET", "/me/library/all", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      json::array collection;
      for (const auto& [id, p] : playlists_)
        collection.push_back(json::object{{"playlist", compact(id, p)}});
      return ScriptedResponse::json(dump(json::object{{"collection", collection}}));
    });
    server.on("GET", "/tracks", [](const RecordedRequest& r) {
      // Track 4 is one the service no longer gives out.
      std::vector<std::uint64_t> ids;
      for (const auto& part : split(r.params()["ids"]))
        if (part != "4") ids.push_back(std::stoull(part));
      return ScriptedResponse::json(tracks_array(ids));
    });
    for (std::uint64_t id : {5, 6}) {
      const auto path = "/playlists/" + std::to_string(id);
      server.on("GET", path, [this, id](const RecordedRequest&) { return answer(id); });
      server.on("PUT", path, [this, id](const RecordedRequest& r) { return put(id, r); });
      server.on("DELETE", path, [this, id](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        if (delete_status_ != 200) return ScriptedResponse::json("{}", delete_status_);
        playlists_.erase(id);
        return ScriptedResponse::json("{}");
      });
    }
    server.on("POST", "/playlists", [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      if (create_status_ != 201) return ScriptedResponse::json("{\"errors\":[]}", create_status_);
      const auto p = json::parse(r.body).at("playlist").as_object();
      playlists_[500] = ServedPlaylist{.title = std::string(p.at("title").as_string()),
                                       .isPublic = p.at("sharing") == "public",
                                       .ids = ids_in(p)};
      return ScriptedResponse::json(dump(full(500, playlists_[500])), 201);
    });
  }

  void set(std::uint64_t id, ServedPlaylist p) {
    std::lock_guard lock(mutex_);
    playlists_[id] = std::move(p);
  }
  ServedPlaylist get(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    return playlists_.at(id);
  }
  bool has(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    return playlists_.contains(id);
  }
  void answer_puts(int status, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    put_status_ = status;
    put_delay_ = delay;
  }
  void answer_creates(int status) {
    std::lock_guard lock(mutex_);
    create_status_ = status;
  }
  void answer_deletes(int status) {
    std::lock_guard lock(mutex_);
    delete_status_ = status;
  }
  // The track lists the PUTs to `id` carried, in order.
  std::vector<std::vector<std::uint64_t>> sent_lists(std::uint64_t id) const {
    std::vector<std::vector<std::uint64_t>> out;
    for (const auto& r : server_.requests("/playlists/" + std::to_string(id))) {
      if (r.method == "PUT") out.push_back(ids_in(json::parse(r.body).at("playlist").as_object()));
    }
    return out;
  }

 private:
  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
      auto end = text.find(',', start);
      if (end == std::string::npos) end = text.size();
      parts.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return parts;
  }
  static std::vector<std::uint64_t> ids_in(const json::object& playlist) {
    std::vector<std::uint64_t> ids;
    for (const auto& v : playlist.at("tracks").as_array())
      ids.push_back(v.to_number<std::uint64_t>());
    return ids;
  }
  static json::object compact(std::uint64_t id, const ServedPlaylist& p) {
    return {{"id", id},
            {"kind", "playlist"},
            {"title", p.title},
            {"sharing", p.isPublic ? "public" : "private"},
            {"track_count", p.ids.size()},
            {"user_id", p.owner},
            {"user", samples::me(p.owner)}};
  }
  static json::object full(std::uint64_t id, const ServedPlaylist& p) {
    auto o = compact(id, p);
    json::array tracks;
    for (auto t : p.ids) tracks.push_back(samples::stub(t));
    o["tracks"] = std::move(tracks);
    return o;
  }
  ScriptedResponse answer(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    if (!playlists_.contains(id)) return ScriptedResponse::json("{}", 404);
    return ScriptedResponse::json(dump(full(id, playlists_[id])));
  }
  ScriptedResponse put(std::uint64_t id, const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    auto refused = ScriptedResponse::json("{\"errors\":[{\"error_message\":\"no\"}]}", put_status_);
    refused.delay = put_delay_;
    if (put_status_ != 200) return refused;
    const auto p = json::parse(r.body).at("playlist").as_object();
    auto& served = playlists_.at(id);
    served.title = std::string(p.at("title").as_string());
    served.isPublic = p.at("sharing") == "public";
    served.ids = ids_in(p);
    auto ok = ScriptedResponse::json(dump(full(id, served)));
    ok.delay = put_delay_;
    return ok;
  }

  HttpsTestServer& server_;
  std::mutex mutex_;
  std::map<std::uint64_t, ServedPlaylist> playlists_;
  int put_status_ = 200;
  std::chrono::milliseconds put_delay_{0};
  int create_status_ = 201;
  int delete_status_ = 200;
};

class OwnPlaylistsTest : public ServiceFixture {
 protected:
  std::unique_ptr<PlaylistService> service;

  void SetUp() override {
    ServiceFixture::SetUp();
    server.on("GET", "/me",
              [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
    service = std::make_unique<PlaylistService>(server);
    service->set(5, ServedPlaylist{.title = "Mix", .ids = {1, 2, 3, 4}});
    service->set(6, ServedPlaylist{.title = "Theirs", .ids = {1, 2}, .owner = 99});
    sign_in();
  }

  template <class VM, class Done>
  auto settled(const std::shared_ptr<VM>& vm, Done done) {
    for (int i = 0; i < 1000 && !done(vm->snapshot()); ++i) std::this_thread::sleep_for(10ms);
    return vm->snapshot();
  }

  std::shared_ptr<PlaylistViewModel> loaded(std::uint64_t id) {
    auto vm = core->playlist_view_model(playlist_key::user{id});
    vm->dispatch(playlist_cmd::refresh{});
    settled(vm, [](const PlaylistState& s) { return s.content.has_value(); });
    return vm;
  }

  std::shared_ptr<LibraryViewModel> library() {
    auto vm = core->library_view_model();
    vm->dispatch(library_cmd::refresh{});
    settled(vm, [](const LibraryState& s) { return s.ownId.has_value(); });
    return vm;
  }
};

std::vector<std::uint64_t> ids(const TrackList& tracks) {
  std::vector<std::uint64_t> out;
  for (const auto& t : tracks) out.push_back(t.id);
  return out;
}

const UserPlaylistInfo* find(const LibraryState& s, std::uint64_t id) {
  for (const auto& p : s.user)
    if (p.id == id) return &p;
  return nullptr;
}

using Ids = std::vector<std::uint64_t>;

TEST_F(OwnPlaylistsTest, QuickEditsShowAtOnceAndTheNextWriteCarriesAllOfThem) {
  auto lib = library();
  auto vm = loaded(5);
  auto s = vm->snapshot();
  ASSERT_TRUE(s.editable);
  EXPECT_EQ(ids(s.tracks), (Ids{1, 2, 3}));  // 4 does not read, and is not shown
  EXPECT_EQ(s.content->trackIds, (Ids{1, 2, 3, 4}));

  service->answer_puts(200, 300ms);
  vm->dispatch(playlist_cmd::move{.from = 0, .to = 2, .trackId = 1});
  EXPECT_EQ(ids(vm->snapshot().tracks), (Ids{2, 3, 1}));
  EXPECT_TRUE(vm->snapshot().saving);
  vm->dispatch(playlist_cmd::remove{.row = 0, .trackId = 2});
  vm->dispatch(playlist_cmd::rename{.title = "  Night  "});
  vm->dispatch(playlist_cmd::remove{.row = 0, .trackId = 2});  // aimed at a row that moved on
  EXPECT_EQ(ids(vm->snapshot().tracks), (Ids{3, 1}));
  EXPECT_EQ(find(lib->snapshot(), 5)->title, "Night");  // the sidebar follows at once
  EXPECT_EQ(find(lib->snapshot(), 5)->trackCount, 3u);

  s = settled(vm, [](const PlaylistState& st) { return !st.saving; });
  // One write with the first edit, then one with every edit made meanwhile;
  // the track that did not read keeps its place throughout.
  EXPECT_EQ(service->sent_lists(5), (std::vector<Ids>{{2, 3, 1, 4}, {3, 1, 4}}));
  EXPECT_EQ(service->get(5).ids, (Ids{3, 1, 4}));
  EXPECT_EQ(service->get(5).title, "Night");
  EXPECT_EQ(s.content->trackIds, service->get(5).ids);
  EXPECT_EQ(s.refusal, Notice{});
}

TEST_F(OwnPlaylistsTest, ARefusedWritePutsBackWhatTheServiceHoldsAndSaysWhy) {
  auto lib = library();
  auto vm = loaded(5);
  service->answer_puts(403, 200ms);
  vm->dispatch(playlist_cmd::remove{.row = 0, .trackId = 1});
  vm->dispatch(playlist_cmd::rename{.title = "Gone"});  // waits behind the refused write
  auto s = settled(vm, [](const PlaylistState& st) { return !st.saving; });
  EXPECT_EQ(ids(s.tracks), (Ids{1, 2, 3}));
  EXPECT_EQ(s.content->trackIds, (Ids{1, 2, 3, 4}));
  EXPECT_EQ(s.content->title, "Mix");
  EXPECT_EQ(s.refusal.seq, 1u);
  EXPECT_EQ(s.refusal.message, "Couldn't change \"Mix\": SoundCloud doesn't allow it");
  EXPECT_EQ(service->sent_lists(5).size(), 1u);  // what waited behind it was not sent
  EXPECT_EQ(find(lib->snapshot(), 5)->title, "Mix");
  EXPECT_EQ(find(lib->snapshot(), 5)->trackCount, 4u);

  // The next edit starts again from what the service holds.
  service->answer_puts(200, 0ms);
  vm->dispatch(playlist_cmd::setPublic{.isPublic = false});
  settled(vm, [](const PlaylistState& st) { return !st.saving; });
  EXPECT_FALSE(service->get(5).isPublic);
  EXPECT_EQ(service->get(5).ids, (Ids{1, 2, 3, 4}));
}

// Signed out while a write is on its way: the playlist's answer shows
// nothing of the last account once it arrives.
TEST_F(OwnPlaylistsTest, AWriteThatEndsAfterASignOutShowsNothing) {
  auto vm = loaded(5);
  service->answer_puts(200, 300ms);
  vm->dispatch(playlist_cmd::remove{.row = 0, .trackId = 1});
  vm->forget();
  ASSERT_TRUE(wait_until([&] { return service->get(5).ids.size() == 3; }));
  std::this_thread::sleep_for(100ms);  // the answer has been taken in by now
  EXPECT_EQ(vm->snapshot(), PlaylistState{});
}

TEST_F(OwnPlaylistsTest, SomeoneElsesPlaylistTakesNoEdit) {
  auto vm = loaded(6);
  EXPECT_FALSE(vm->snapshot().editable);
  vm->dispatch(playlist_cmd::remove{.row = 0, .trackId = 1});
  vm->dispatch(playlist_cmd::add{.tracks = {TrackInfo{.id = 9, .title = "Nine"}}});
  auto s = vm->snapshot();
  EXPECT_EQ(ids(s.tracks), (Ids{1, 2}));
  EXPECT_EQ(s.refusal.message, "\"Theirs\" isn't yours: only its owner can change it.");
  EXPECT_TRUE(service->sent_lists(6).empty());
}

TEST_F(OwnPlaylistsTest, AddingLoadsThePlaylistFirstAndAsksAboutTracksItHolds) {
  // Never shown: the add waits for the playlist to load.
  auto vm = core->playlist_view_model(playlist_key::user{5});
  vm->dispatch(playlist_cmd::add{.tracks = {TrackInfo{.id = 9, .title = "Nine"}}});
  auto s = settled(vm, [](const PlaylistState& st) { return st.added.seq == 1 && !st.saving; });
  EXPECT_EQ(s.added.message, "Added \"Nine\" to \"Mix\".");
  EXPECT_EQ(service->get(5).ids, (Ids{1, 2, 3, 4, 9}));

  const TrackInfo one = s.tracks[0];
  vm->dispatch(playlist_cmd::add{.tracks = {one}});
  s = vm->snapshot();
  EXPECT_EQ(s.question.seq, 1u);
  EXPECT_EQ(s.question.message, "\"" + one.title + "\" is already in \"Mix\".");
  EXPECT_EQ(service->sent_lists(5).size(), 1u);  // nothing sent while it asks

  vm->dispatch(playlist_cmd::add{.tracks = {one}, .ifListed = IfListed::addAgain});
  settled(vm, [](const PlaylistState& st) { return !st.saving; });
  EXPECT_EQ(service->get(5).ids, (Ids{1, 2, 3, 4, 9, 1}));
}

TEST_F(OwnPlaylistsTest, TheLibraryMakesAndDeletesAtOnceAndPutsBackWhatFails) {
  auto lib = library();
  lib->dispatch(library_cmd::create{
      .title = "Fresh", .isPublic = false, .tracks = {TrackInfo{.id = 3, .title = "Three"}}});
  EXPECT_EQ(lib->snapshot().creating.size(), 1u);  // shown before the service answers
  auto s = settled(lib, [](const LibraryState& st) { return st.created.seq == 1; });
  EXPECT_TRUE(s.creating.empty());
  EXPECT_EQ(s.created.id, 500u);
  ASSERT_EQ(s.user[0].id, 500u);
  EXPECT_EQ(s.user[0].title, "Fresh");
  EXPECT_FALSE(s.user[0].isPublic);
  EXPECT_EQ(s.user[0].ownerId, 7u);
  EXPECT_EQ(service->get(500).ids, (Ids{3}));

  // A refused create leaves no row behind.
  service->answer_creates(422);
  lib->dispatch(library_cmd::create{.title = "Nope"});
  s = settled(lib, [](const LibraryState& st) { return st.refusal.seq == 1; });
  EXPECT_TRUE(s.creating.empty());
  EXPECT_EQ(s.refusal.message, "Couldn't create \"Nope\": SoundCloud refused the request");
  EXPECT_EQ(s.user.size(), 3u);
  lib->dispatch(library_cmd::create{.title = " \t"});  // refused before anything is sent
  EXPECT_EQ(lib->snapshot().refusal.message, "A playlist needs a title.");
  EXPECT_EQ(server.requests("/playlists").size(), 2u);

  // A failed delete keeps the playlist where it was.
  service->answer_deletes(500);
  lib->dispatch(library_cmd::deletePlaylist{.id = 5});
  EXPECT_EQ(find(lib->snapshot(), 5), nullptr);
  s = settled(lib, [](const LibraryState& st) { return st.refusal.seq == 3; });
  ASSERT_NE(find(s, 5), nullptr);
  EXPECT_EQ(s.refusal.message,
            "Couldn't delete \"Mix\": SoundCloud ran into a problem; try again in a moment");
  service->answer_deletes(200);
  lib->dispatch(library_cmd::deletePlaylist{.id = 5});
  ASSERT_TRUE(wait_until([&] { return !service->has(5); }));
  lib->dispatch(library_cmd::refresh{});
  s = settled(lib, [](const LibraryState& st) { return !st.loading; });
  EXPECT_EQ(find(s, 5), nullptr);

  lib->dispatch(library_cmd::deletePlaylist{.id = 6});  // someone else's
  EXPECT_NE(find(lib->snapshot(), 6), nullptr);
  EXPECT_TRUE(server.requests("/playlists/6").empty());
}

}  // namespace
}  // namespace tolvena::testing
