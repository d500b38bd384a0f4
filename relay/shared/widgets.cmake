# The log view widget of both relay programs (Qt side of the relay log).
add_library(relay_widgets STATIC log_view.cpp log_view.h)
target_link_libraries(relay_widgets PUBLIC relay_shared kit_desktop Qt6::Widgets)

kit_add_test(NAME relay_log_view_test GUI
  SOURCES log_view_test.cpp
  LIBS relay_widgets)
