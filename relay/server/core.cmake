# The server's window-less core: connection table, command handling, send queue.
add_library(relay_server_core STATIC server_core.cpp outgoing_queue.cpp)
target_link_libraries(relay_server_core PUBLIC relay_shared)
set_target_properties(relay_server_core PROPERTIES AUTOMOC OFF)

# Scripted sockets for the core's tests and its fuzz target.
add_library(relay_server_fake STATIC fake_server_platform.cpp)
target_link_libraries(relay_server_fake PUBLIC relay_server_core kit_inbound_bytes)
set_target_properties(relay_server_fake PROPERTIES AUTOMOC OFF)

kit_add_test(NAME relay_server_core_test SOURCES server_core_test.cpp outgoing_queue_test.cpp
  LIBS relay_server_fake)
set_target_properties(relay_server_core_test PROPERTIES AUTOMOC OFF)
