# The relay client's logic: connection state, commands, reading server records. Plain C++.
add_library(relay_client_core STATIC
  incoming_messages.cpp
  message_alerts.cpp
  record_reader.cpp
  relay_client.cpp)
target_link_libraries(relay_client_core PUBLIC relay_shared)

kit_add_test(NAME relay_client_core_test
  SOURCES relay_client_test.cpp record_reader_test.cpp message_alerts_test.cpp
  LIBS relay_client_core)
