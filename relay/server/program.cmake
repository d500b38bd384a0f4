# The server's network layer and window, and the relayserver program.
add_library(relay_server_app STATIC
  server_network.cpp server_network.h
  server_window.cpp server_window.h)
target_link_libraries(relay_server_app PUBLIC relay_server_core relay_widgets kit_net)

add_executable(relayserver main.cpp)
target_link_libraries(relayserver PRIVATE relay_server_app)
install(TARGETS relayserver)

kit_add_test(NAME relay_server_app_test GUI
  SOURCES server_network_test.cpp server_window_test.cpp
  LIBS relay_server_app)
# The same tests on the readiness layer, which runs where io_uring is not available.
gtest_discover_tests(relay_server_app_test
  TEST_PREFIX "epoll_backend."
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KIT_RELAY_BACKEND=epoll" TIMEOUT 300)
