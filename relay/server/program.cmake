# The server's network layer and window, and the relayserver program.
add_library(relay_server_app STATIC
  server_network.cpp server_network.h
  server_window.cpp server_window.h)
target_link_libraries(relay_server_app PUBLIC relay_server_core relay_widgets kit_sockets)

add_executable(relayserver main.cpp)
target_link_libraries(relayserver PRIVATE relay_server_app)
install(TARGETS relayserver)

kit_add_test(NAME relay_server_app_test GUI
  SOURCES server_network_test.cpp server_window_test.cpp
  LIBS relay_server_app)
