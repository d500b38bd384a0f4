#pragma once
// How a posted task reaches an object that may be gone by the time the task runs, without an
// allocation per task: std::function keeps a callable in place only when it is trivially
// copyable and at most 16 bytes, which a std::weak_ptr is not, so every task carrying one took
// a block of the heap. An object holds a place in a process-wide table for its lifetime
// (`LiveRegistration`); a handle names the place and that lifetime, so an object that later
// takes the same place is never mistaken for it.

#include <cstdint>
#include <type_traits>

namespace platform {

namespace live_places {
// The object in `place` if it is still the one of `lifetime`, else nullptr.
void* resolve(std::uint32_t place, std::uint64_t lifetime);
void take(void* object, std::uint32_t& place, std::uint64_t& lifetime);
void give_back(std::uint32_t place);
}  // namespace live_places

template <typename T>
class LiveHandle {
 public:
  LiveHandle(std::uint32_t place, std::uint64_t lifetime) : place_(place), lifetime_(lifetime) {}
  // The object while it lives; nullptr once it is destroyed.
  T* get() const { return static_cast<T*>(live_places::resolve(place_, lifetime_)); }

 private:
  std::uint32_t place_;
  std::uint64_t lifetime_;
};

static_assert(std::is_trivially_copyable_v<LiveHandle<void>> && sizeof(LiveHandle<void>) <= 16,
              "a task carrying a handle must fit in std::function's own storage");

template <typename T>
class LiveRegistration {
 public:
  explicit LiveRegistration(T* object) { live_places::take(object, place_, lifetime_); }
  ~LiveRegistration() { live_places::give_back(place_); }
  LiveRegistration(const LiveRegistration&) = delete;
  LiveRegistration& operator=(const LiveRegistration&) = delete;

  LiveHandle<T> handle() const { return {place_, lifetime_}; }

 private:
  std::uint32_t place_ = 0;
  std::uint64_t lifetime_ = 0;
};

}  // namespace platform
