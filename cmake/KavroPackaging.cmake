# What a package carries besides the programs (man pages, AppStream metainfo, the copyright
# notice), and the Debian package itself: `make package` runs `cpack -G DEB` on the release
# build. Runtime dependencies are the libraries the programs link (dpkg-shlibdeps) and what they
# load or run: fonts, Tesseract's language data, Qt's image and platform plugins, xdg-utils.

set(kavro_man_pages)
foreach(page IN ITEMS kavro-share kavro-widgets kavro-store)
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1
    VERBATIM)
  list(APPEND kavro_man_pages ${compressed})
endforeach()
add_custom_target(kavro_man_pages ALL DEPENDS ${kavro_man_pages})
install(FILES ${kavro_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES
  ${PROJECT_SOURCE_DIR}/packaging/dev.kavro.widgets.metainfo.xml
  ${PROJECT_SOURCE_DIR}/packaging/dev.kavro.share.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

set(kavro_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${kavro_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${kavro_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(kavro_changelog ALL DEPENDS ${kavro_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${kavro_changelog}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(KAVRO_PACKAGE_MAINTAINER "KAVRO Developers <developers@kavro.dev>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavro)
set(CPACK_PACKAGE_VENDOR KAVRO)
set(CPACK_PACKAGE_CONTACT "${KAVRO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji, fonts-quicksand, fonts-material-design-icons-iconfont, tesseract-ocr-eng, tesseract-ocr-chi-sim, tesseract-ocr-chi-tra, qt6-image-formats-plugins, qt6-qpa-plugins, libqt6svg6, xdg-utils, libglib2.0-bin")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop widgets and share target for KAVRO")
# The summary above is the synopsis line; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "kavro-widgets shows today's tasks, schedule and habits as small widgets on the
desktop and offers KAVRO's controls in the tray. kavro-share sends links, text
and pictures to KAVRO's inbox, memory or AI, reading the text in pictures and
on the screen.")
include(CPack)
