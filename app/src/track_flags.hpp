#pragma once
// Which tracks are liked, reposted and playing, shared by every track list:
// the rows read their flags here, and a change names exactly the tracks it
// touched so that each list refreshes those rows and no others.

#include <QList>
#include <QObject>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "tolvena/core/viewmodel/relations.hpp"

namespace tolvena::app {

class TrackFlags : public QObject {
  Q_OBJECT
 public:
  enum class Flag { liked, reposted, playing };
  Q_ENUM(Flag)

  using QObject::QObject;

  // Past this many ids between the unchanged head and tail, a new set is
  // compared as a whole.
  static constexpr std::size_t kFewChanges = 16;

  bool liked(std::uint64_t id) const { return liked_.contains(id); }
  bool reposted(std::uint64_t id) const { return reposted_.contains(id); }
  bool playing(std::uint64_t id) const { return playing_ == id; }

  // Main thread only; each emits `changed` once when any track's flag changed.
  void set_liked(const IdSet& ids);
  void set_reposted(const IdSet& ids);
  void set_playing(std::optional<std::uint64_t> id);

 signals:
  void changed(tolvena::app::TrackFlags::Flag flag, const QList<quint64>& ids);

 private:
  void set_members(Flag flag, IdSet& held, std::unordered_set<std::uint64_t>& members,
                   const IdSet& ids);

  IdSet liked_ids_;
  IdSet reposted_ids_;
  std::unordered_set<std::uint64_t> liked_;
  std::unordered_set<std::uint64_t> reposted_;
  std::optional<std::uint64_t> playing_;
};

}  // namespace tolvena::app
