# `make run` and `make test` in a copied checkout: the build tree's cache names the first
# checkout, and `make configure` (which both run first) must configure the copy afresh instead
# of failing on it.
# Run as: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -P moved_checkout_test.cmake
string(RANDOM LENGTH 8 suffix)
set(scratch "$ENV{TMPDIR}")
if(NOT scratch)
  set(scratch /tmp)
endif()
set(copy "${scratch}/kavro-moved-${suffix}")

file(MAKE_DIRECTORY "${copy}/build/default")
file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*" "${SOURCE_DIR}/.ci")
list(REMOVE_ITEM entries build out .git)
foreach(entry IN LISTS entries)
  file(COPY "${SOURCE_DIR}/${entry}" DESTINATION "${copy}")
endforeach()
file(COPY "${BINARY_DIR}/CMakeCache.txt" DESTINATION "${copy}/build/default")

execute_process(COMMAND make -C "${copy}" configure
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(STRINGS "${copy}/build/default/CMakeCache.txt" home REGEX "^CMAKE_HOME_DIRECTORY:")
file(REMOVE_RECURSE "${copy}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make configure in a copied checkout failed: ${output}${errors}")
endif()
if(NOT home STREQUAL "CMAKE_HOME_DIRECTORY:INTERNAL=${copy}")
  message(FATAL_ERROR "the copy's build names ${home}")
endif()
