# kavro_warnings(TARGET): our code builds warning-free; warnings are errors when KAVRO_WERROR
# is on (developer and CI builds).
function(kavro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${KAVRO_WERROR}>:-Werror>)
endfunction()

# kavro_relocatable(TARGET): paths compiled into what gets installed (debug information, file
# names) are relative to the tree, so no installed file names the directory it was built in
# and the build is reproducible.
function(kavro_relocatable target)
  target_compile_options(${target} PRIVATE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endfunction()

# kavro_library(NAME SOURCES ... [DEPS ...]): one static library for one folder,
# whose headers are included as "<folder>/<header>.h" from the repository root.
# Folders depend one way: a library may use only the libraries of folders listed before its own
# in KAVRO_FOLDERS (defined before it), so a dependency upwards, and with it any cycle, stops the
# configuration.
function(kavro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  get_property(defined GLOBAL PROPERTY KAVRO_LIBRARIES)
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^kavro_" AND NOT dep IN_LIST defined)
      message(FATAL_ERROR "${name} may not depend on ${dep}: a folder uses only the folders "
        "listed before it in KAVRO_FOLDERS")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KAVRO_LIBRARIES ${name})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kavro_warnings(${name})
  kavro_relocatable(${name})
endfunction()

# kavro_test(NAME SOURCES ... [DEPS ...] [DBUS] [OWN_MAIN]): one GoogleTest executable under
# CTest. Qt tests run on the offscreen platform; DBUS tests get a private session bus; OWN_MAIN
# tests bring their own main (to make a QApplication first, say).
function(kavro_test name)
  cmake_parse_arguments(ARG "DBUS;OWN_MAIN" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  kavro_warnings(${name})
  if(ARG_DBUS)
    add_test(NAME ${name} COMMAND dbus-run-session -- $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;OMP_THREAD_LIMIT=1;KAVRO_SOURCE_DIR=${PROJECT_SOURCE_DIR};KAVRO_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
