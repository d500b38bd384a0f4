#include "live_handle.h"

#include <mutex>
#include <vector>

namespace platform::live_places {
namespace {

struct Place {
  void* object = nullptr;
  std::uint64_t lifetime = 0;  // changes when an object takes the place and when it leaves
};

// Objects register on whichever thread makes them; their tasks run on their loop's thread. The
// table is never destroyed, so an object that outlives the program's statics can still leave.
std::mutex& tableLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::vector<Place>& places() {
  static auto* table = new std::vector<Place>;
  return *table;
}
std::vector<std::uint32_t>& freePlaces() {
  static auto* free = new std::vector<std::uint32_t>;
  return *free;
}

}  // namespace

void* resolve(std::uint32_t place, std::uint64_t lifetime) {
  const std::lock_guard<std::mutex> lock(tableLock());
  const std::vector<Place>& table = places();
  if (place >= table.size() || table[place].lifetime != lifetime) return nullptr;
  return table[place].object;
}

void take(void* object, std::uint32_t& place, std::uint64_t& lifetime) {
  const std::lock_guard<std::mutex> lock(tableLock());
  std::vector<Place>& table = places();
  if (freePlaces().empty()) {
    place = static_cast<std::uint32_t>(table.size());
    table.emplace_back();
  } else {
    place = freePlaces().back();
    freePlaces().pop_back();
  }
  lifetime = ++table[place].lifetime;
  table[place].object = object;
}

void give_back(std::uint32_t place) {
  const std::lock_guard<std::mutex> lock(tableLock());
  Place& left = places()[place];
  left.object = nullptr;
  ++left.lifetime;  // handles of the object that left resolve to nothing from here on
  freePlaces().push_back(place);
}

}  // namespace platform::live_places
