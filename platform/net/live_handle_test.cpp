#include "live_handle.h"

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

struct Owner {
  LiveRegistration<Owner> registration{this};
};

// A handle reaches its object while it lives and nothing after, even when a later object takes
// the place the first one left (the lifetimes tell them apart).
TEST(LiveHandle, ReachesItsObjectOnlyWhileItLives) {
  auto first = std::make_unique<Owner>();
  const LiveHandle<Owner> firstHandle = first->registration.handle();
  EXPECT_EQ(firstHandle.get(), first.get());

  first.reset();
  EXPECT_EQ(firstHandle.get(), nullptr);

  auto second = std::make_unique<Owner>();  // takes the place the first one gave back
  const LiveHandle<Owner> secondHandle = second->registration.handle();
  EXPECT_EQ(firstHandle.get(), nullptr);
  EXPECT_EQ(secondHandle.get(), second.get());

  auto third = std::make_unique<Owner>();  // beside the second: a place of its own
  EXPECT_EQ(third->registration.handle().get(), third.get());
  EXPECT_EQ(secondHandle.get(), second.get());
}

}  // namespace
}  // namespace platform
