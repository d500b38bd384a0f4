# The client's window, menu and dialogs over the kit's sockets, and the relayclient program.
add_library(relay_client_app STATIC
  chat_line.cpp chat_line.h
  client_dialogs.cpp client_dialogs.h
  client_settings.cpp client_settings.h
  client_window.cpp client_window.h
  client_window_sockets.cpp
  message_text_limit.cpp message_text_limit.h
  server_trust.cpp server_trust.h)
target_link_libraries(relay_client_app PUBLIC relay_client_core relay_widgets kit_net)

add_executable(relayclient main.cpp)
target_link_libraries(relayclient PRIVATE relay_client_app)
install(TARGETS relayclient)

kit_add_test(NAME relay_client_app_test GUI
  SOURCES chat_line_test.cpp client_dialogs_test.cpp client_window_test.cpp
    client_settings_test.cpp server_trust_test.cpp
  LIBS relay_client_app)

kit_add_test(NAME relay_client_end_to_end_test GUI
  SOURCES client_end_to_end_test.cpp
  LIBS relay_client_app relay_server_app)
