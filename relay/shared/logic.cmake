# The relay code shared by server and client: protocol bytes, text helpers, error reports,
# the log's byte buffer, its saving and its echo on standard output. Plain C++, no Qt.
add_library(relay_shared STATIC
  wire.cpp
  text_helpers.cpp
  error_reports.cpp
  log_buffer.cpp
  log_file.cpp
  echo_writer.cpp)
target_include_directories(relay_shared PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(relay_shared PROPERTIES AUTOMOC OFF)

kit_add_test(NAME relay_shared_test
  SOURCES wire_test.cpp text_helpers_test.cpp error_reports_test.cpp log_buffer_test.cpp
          log_file_test.cpp echo_writer_test.cpp
  LIBS relay_shared)
set_target_properties(relay_shared_test PROPERTIES AUTOMOC OFF)
