# The kit's TCP sockets with their events on the Qt event loop, directly or through one epoll
# set (both relay programs).
add_library(kit_sockets STATIC
  socket_errors.cpp
  socket_address.cpp
  socket_layer.cpp
  posted_tasks.cpp
  socket_event_loop_qt.cpp
  socket_event_loop_epoll.cpp
  descriptor_limit.cpp
  host_lookup.cpp)
target_include_directories(kit_sockets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kit_sockets PUBLIC Qt6::Core)

kit_add_test(NAME socket_test GUI
  SOURCES socket_address_test.cpp socket_layer_test.cpp descriptor_limit_test.cpp
          host_lookup_test.cpp
  LIBS kit_sockets)
