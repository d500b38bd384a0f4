# The kit's TCP sockets with their events on the Qt event loop, directly or through one epoll
# set (both relay programs).
add_library(kit_sockets STATIC
  socket_errors.cpp
  socket_address.cpp
  socket_layer.cpp
  socket_calls.cpp
  posted_tasks.cpp
  socket_event_loop_qt.cpp
  socket_event_loop_epoll.cpp
  descriptor_limit.cpp
  host_lookup.cpp
  uring_event_loop.cpp
  uring_sockets.cpp
  server_sockets.cpp)
target_include_directories(kit_sockets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# io_uring batches a server's socket calls into one system call per round.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBURING REQUIRED IMPORTED_TARGET liburing)
target_link_libraries(kit_sockets PUBLIC Qt6::Core PkgConfig::LIBURING kit_inbound_bytes)

# A connection's received bytes waiting for their owner; plain C++, also under the server's
# scripted sockets and its fuzz target.
add_library(kit_inbound_bytes STATIC inbound_bytes.cpp)
target_include_directories(kit_inbound_bytes PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
set_target_properties(kit_inbound_bytes PROPERTIES AUTOMOC OFF)

kit_add_test(NAME socket_test GUI
  SOURCES socket_address_test.cpp socket_layer_test.cpp descriptor_limit_test.cpp
          host_lookup_test.cpp
  LIBS kit_sockets)
