# The zoo of flawed and good generators that the sensitivity and speed comparisons feed to
# randtest and to other batteries (zoo_compare.sh, speed_vs_practrand.sh).
add_library(randtest_zoo STATIC zoo_generators.cpp)
target_include_directories(randtest_zoo PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(zoo_stream zoo_stream.cpp)
target_link_libraries(zoo_stream PRIVATE randtest_zoo)

kit_add_test(NAME randtest_zoo_test SOURCES zoo_generators_test.cpp LIBS randtest_zoo)
