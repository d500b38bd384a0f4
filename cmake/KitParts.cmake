# kit_include_parts(name ...): includes each NAME.cmake of the current folder that exists, so
# that separate pieces of one folder keep their build rules in files of their own.
macro(kit_include_parts)
  foreach(part ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${part}.cmake)
      include(${CMAKE_CURRENT_SOURCE_DIR}/${part}.cmake)
    endif()
  endforeach()
endmacro()

# kit_add_subdirectories(dir ...): adds each folder that has a CMakeLists.txt.
macro(kit_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()
