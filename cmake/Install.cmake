# Linux install rules and the Debian package (scripts/package builds it with `cpack`).
#
# Installed: the app under /usr/bin, its desktop entry, its icon in the hicolor theme (scalable and 48, 128,
# 256 px), its AppStream metainfo, a manual page and the Debian copyright and changelog. Nothing of
# lumivoke-sim, the tests or the benchmarks: they have no install rules. Every file named after the app
# takes LUMIVOKE_APP_ID, the id the window gives the desktop as its desktop file name.
if(UNIX AND NOT APPLE)
  include(GNUInstallDirs)

  set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
  set(_out ${PROJECT_BINARY_DIR}/packaging)

  # The release date as Debian's changelog writes it ("Tue, 15 Dec 2026 00:00:00 +0000"): the weekday by
  # Sakamoto's rule, so that the date stays the one written beside the version and the build reproducible.
  if(NOT LUMIVOKE_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "LUMIVOKE_RELEASE_DATE is not YYYY-MM-DD: ${LUMIVOKE_RELEASE_DATE}")
  endif()
  math(EXPR _year "${CMAKE_MATCH_1}")
  math(EXPR _month "${CMAKE_MATCH_2}")
  math(EXPR _day "${CMAKE_MATCH_3}")
  set(_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR _index "${_month} - 1")
  list(GET _offsets ${_index} _offset)
  set(_y ${_year})
  if(_month LESS 3)
    math(EXPR _y "${_y} - 1")
  endif()
  math(EXPR _weekday "(${_y} + ${_y} / 4 - ${_y} / 100 + ${_y} / 400 + ${_offset} + ${_day}) % 7")
  set(_weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET _weekdays ${_weekday} _weekdayName)
  list(GET _months ${_index} _monthName)
  set(LUMIVOKE_RELEASE_DATE_RFC2822 "${_weekdayName}, ${CMAKE_MATCH_3} ${_monthName} ${_year} 00:00:00 +0000")

  set(LUMIVOKE_MAINTAINER "Lumivoke developers <developers@lumivoke.com>")
  configure_file(${_pkg}/lumivoke.desktop.in ${_out}/${LUMIVOKE_APP_ID}.desktop @ONLY)
  configure_file(${_pkg}/lumivoke.metainfo.xml.in ${_out}/${LUMIVOKE_APP_ID}.metainfo.xml @ONLY)
  configure_file(${_pkg}/lumivoke.1.in ${_out}/lumivoke.1 @ONLY)
  configure_file(${_pkg}/debian/changelog.in ${_out}/changelog @ONLY)

  # Debian wants the manual page and the changelog compressed with gzip -9n (no name, no time stamp).
  foreach(_doc lumivoke.1 changelog)
    add_custom_command(OUTPUT ${_out}/${_doc}.gz
      COMMAND gzip -9nc ${_out}/${_doc} > ${_out}/${_doc}.gz
      DEPENDS ${_out}/${_doc}
      VERBATIM)
  endforeach()
  add_custom_target(lumivoke_package_docs ALL DEPENDS ${_out}/lumivoke.1.gz ${_out}/changelog.gz)

  install(TARGETS lumivoke RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (the package's) also drops the compiler's notes, as Debian's own packages do.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lumivoke\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  install(FILES ${_out}/${LUMIVOKE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_out}/${LUMIVOKE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${_pkg}/icons/lumivoke.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${LUMIVOKE_APP_ID}.svg)
  # The PNGs are rendered from the SVG and checked in (scripts/package --icons renders them again).
  foreach(_size 48 128 256)
    install(FILES ${_pkg}/icons/${_size}/lumivoke.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME ${LUMIVOKE_APP_ID}.png)
  endforeach()
  install(FILES ${_out}/lumivoke.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${_pkg}/debian/copyright ${_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumivoke)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME lumivoke)
  set(CPACK_PACKAGE_VENDOR Lumivoke)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_CONTACT "${LUMIVOKE_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Lumivoke smart home service")
  # Lines of at most 80 characters; an empty line parts two paragraphs. No semicolons (CMake lists).
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Lumivoke is the desktop client of the Lumivoke smart home service. Sign in"
    "to a Lumivoke cloud account, see the account's Wi-Fi relay boards with"
    "their online state as the cloud reports it, switch their relays live, and"
    "set the schedules that turn a relay on and off at set times."
    ""
    "The screens are Persian. The login token is never stored in the clear: it"
    "is sealed under a key kept in the desktop keychain, or in a file only the"
    "user can read where there is no keychain.")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # lumivoke_<version>_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What dpkg-shlibdeps cannot see: the QML modules the screens import (QtQuick, Controls with the
  # Material style, Templates, Layouts, Window, Shapes), the QML types the QtQml module brings along, and
  # Qt.labs.platform for the tray's icon and menu.
  string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
    qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qt-labs-platform)
  # Wayland sessions without qt6-wayland fall back to XWayland; the fonts carry the Persian glyphs where a
  # desktop has none of its own.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-dejavu-core")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  include(CPack)
endif()
