# Installs the build into a scratch prefix, as a packager would, and checks that
#  - no installed file holds the build or source directory (no path of this machine's build is
#    carried into a package, and no library is looked for where anyone could plant one), and
#  - the installed programs run from there, the share host loading its recognition module from
#    the prefix's own lib/kavro.
# Run as: cmake -DBINARY_DIR=... -DSOURCE_DIR=... -P install_test.cmake
string(RANDOM LENGTH 8 suffix)
set(scratch "$ENV{TMPDIR}")
if(NOT scratch)
  set(scratch /tmp)
endif()
set(scratch "${scratch}/kavro-install-${suffix}")
set(prefix "${scratch}/usr")

function(fail message)
  file(REMOVE_RECURSE "${scratch}")
  message(FATAL_ERROR "${message}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BINARY_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  fail("cmake --install failed: ${errors}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false "${prefix}/*")
list(LENGTH installed count)
if(count EQUAL 0)
  fail("nothing was installed")
endif()
foreach(directory IN ITEMS "${BINARY_DIR}" "${SOURCE_DIR}")
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${directory}")
  foreach(file IN LISTS installed)
    file(STRINGS "${file}" found REGEX "${pattern}" LIMIT_COUNT 1)
    if(found)
      fail("${file} names ${directory}: ${found}")
    endif()
  endforeach()
endforeach()

# A picture with text in it, drawn by the installed widget host, read by the installed share host.
set(ENV{XDG_DATA_HOME} "${scratch}/data")
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${prefix}/bin/kavro-widgets" render --kind tasks --family medium
    --scale 3 --out "${scratch}/widget.png"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  fail("installed kavro-widgets render failed: ${errors}")
endif()
execute_process(COMMAND "${prefix}/bin/kavro-share" --print "${scratch}/widget.png"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "ocr lines: [1-9]")
  fail("installed kavro-share read no text (status ${status}): ${output}${errors}")
endif()
foreach(program IN ITEMS kavro-share kavro-widgets kavro-store)
  execute_process(COMMAND "${prefix}/bin/${program}" --help
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    fail("installed ${program} --help failed")
  endif()
endforeach()
file(REMOVE_RECURSE "${scratch}")
