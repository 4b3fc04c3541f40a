# Windows install rules: the folder the installer packs (`cmake --install build-win64 --prefix <stage>`):
# lumivoke.exe with its icon and version information, lumivoke.com (the command line on the console), the DLLs it and its plugins load (found from the
# binaries themselves, so no others), the Qt plugins and QML modules the app uses, and qt.conf. Qt 6.4's
# deployment tool does not run on Linux, hence the list here.
if(WIN32)
  set(_pkg ${PROJECT_SOURCE_DIR}/packaging/windows)

  # The executable's icon and version resource.
  set(LUMIVOKE_ICON ${_pkg}/lumivoke.ico)
  configure_file(${_pkg}/lumivoke.rc.in ${PROJECT_BINARY_DIR}/lumivoke.rc @ONLY)
  target_sources(lumivoke PRIVATE ${PROJECT_BINARY_DIR}/lumivoke.rc)

  get_target_property(_qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
  get_filename_component(_qt_bin ${_qt_core} DIRECTORY)
  get_filename_component(_qt ${_qt_bin} DIRECTORY)

  install(TARGETS lumivoke lumivoke_console RUNTIME DESTINATION .)
  install(FILES ${_pkg}/qt.conf ${_pkg}/lumivoke.ico DESTINATION .)

  # Plugins: the window system, TLS through Windows' own Schannel.
  set(_plugins platforms/qwindows.dll tls/qschannelbackend.dll tls/qcertonlybackend.dll)
  set(_plugin_files)
  foreach(_p IN LISTS _plugins)
    get_filename_component(_dir ${_p} DIRECTORY)
    install(FILES ${_qt}/plugins/${_p} DESTINATION plugins/${_dir})
    list(APPEND _plugin_files ${_qt}/plugins/${_p})
  endforeach()

  # QML modules the app imports (and the ones they import), each folder's own files only.
  set(_qml_modules QtQml QtQml/Models QtQml/WorkerScript QtQuick QtQuick/Window QtQuick/Layouts
    QtQuick/Templates QtQuick/Controls QtQuick/Controls/impl QtQuick/Controls/Basic QtQuick/Controls/Basic/impl
    QtQuick/Controls/Material QtQuick/Controls/Material/impl QtQuick/Shapes Qt/labs/platform)
  foreach(_m IN LISTS _qml_modules)
    file(GLOB _files LIST_DIRECTORIES false ${_qt}/qml/${_m}/*)
    install(FILES ${_files} DESTINATION qml/${_m})
    list(FILTER _files INCLUDE REGEX "\\.dll$")
    list(APPEND _plugin_files ${_files})
  endforeach()

  # The DLLs the executable and those plugins load, from the SDK (Qt, QCoro, libsodium, the compiler's
  # runtime); Windows' own are left to Windows.
  install(CODE "
    set(LUMIVOKE_EXECUTABLE \"$<TARGET_FILE:lumivoke>\")
    set(LUMIVOKE_MODULES \"${_plugin_files}\")
    set(LUMIVOKE_DLL_DIR \"${_qt_bin}\")
    set(LUMIVOKE_OBJDUMP \"${CMAKE_OBJDUMP}\")
    set(LUMIVOKE_STRIP \"${CMAKE_STRIP}\")
    set(LUMIVOKE_SCRATCH \"${PROJECT_BINARY_DIR}/runtime-dependencies\")")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/WindowsRuntimeDependencies.cmake)
endif()
