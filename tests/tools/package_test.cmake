# Builds the Debian package from this build (cpack -G DEB, as `make package` does from the
# release build) and checks it as a packager would: the runtime dependencies, the files it
# carries, lintian (when installed) reporting no errors, and each program's --help run from the
# unpacked package.
# Run as: cmake -DBINARY_DIR=... -P package_test.cmake
string(RANDOM LENGTH 8 suffix)
set(scratch "$ENV{TMPDIR}")
if(NOT scratch)
  set(scratch /tmp)
endif()
set(scratch "${scratch}/kavro-package-${suffix}")

function(fail message)
  file(REMOVE_RECURSE "${scratch}")
  message(FATAL_ERROR "${message}")
endfunction()

find_program(dpkg_deb dpkg-deb)
find_program(dpkg_shlibdeps dpkg-shlibdeps)
if(NOT dpkg_deb OR NOT dpkg_shlibdeps)
  message("SKIP: dpkg-deb or dpkg-shlibdeps (dpkg-dev) is not installed")
  return()
endif()

execute_process(COMMAND cpack -G DEB --config "${BINARY_DIR}/CPackConfig.cmake" -B "${scratch}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(GLOB packages "${scratch}/*.deb")
if(NOT status EQUAL 0 OR NOT packages)
  fail("cpack failed: ${output}${errors}")
endif()
list(GET packages 0 package)

execute_process(COMMAND ${dpkg_deb} -f "${package}" Depends OUTPUT_VARIABLE depends)
foreach(needed IN ITEMS libqt6core6 libqt6widgets6 libqt6dbus6 libsqlite3-0 libtesseract5
    fonts-noto-cjk fonts-material-design-icons-iconfont tesseract-ocr-chi-sim xdg-utils)
  if(NOT depends MATCHES "(^|[ ,])${needed}([ ,(]|$)")
    fail("Depends lacks ${needed}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND ${dpkg_deb} -c "${package}" OUTPUT_VARIABLE contents)
foreach(file IN ITEMS
    ./usr/bin/kavro-share ./usr/bin/kavro-widgets ./usr/bin/kavro-store
    /kavro/libkavro_vision_engine.so
    ./usr/share/applications/kavro-share.desktop ./usr/share/applications/dev.kavro.widgets.desktop
    ./usr/share/icons/hicolor/scalable/apps/kavro-share.svg
    ./usr/share/kio/servicemenus/kavro-share.desktop
    "./usr/share/kavro/nautilus-scripts/Capture to KAVRO"
    ./usr/share/man/man1/kavro-share.1.gz ./usr/share/man/man1/kavro-widgets.1.gz
    ./usr/share/man/man1/kavro-store.1.gz
    ./usr/share/metainfo/dev.kavro.widgets.metainfo.xml
    ./usr/share/metainfo/dev.kavro.share.metainfo.xml
    ./usr/share/doc/kavro/copyright)
  string(FIND "${contents}" "${file}" at)
  if(at EQUAL -1)
    fail("the package lacks ${file}:\n${contents}")
  endif()
endforeach()

find_program(lintian lintian)
if(lintian)
  execute_process(COMMAND ${lintian} --fail-on error --suppress-tags no-manual-page "${package}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    fail("lintian reports errors:\n${output}${errors}")
  endif()
else()
  message("lintian is not installed: its check is left out")
endif()

execute_process(COMMAND ${dpkg_deb} -x "${package}" "${scratch}/root" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("dpkg-deb -x failed")
endif()
foreach(program IN ITEMS kavro-share kavro-widgets kavro-store)
  execute_process(COMMAND "${scratch}/root/usr/bin/${program}" --help
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT output MATCHES "Usage: ${program}")
    fail("${program} --help from the package failed: ${output}${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE "${scratch}")
