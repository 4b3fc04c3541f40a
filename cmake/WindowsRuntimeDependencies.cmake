# Install-time script: copies the DLLs that LUMIVOKE_EXECUTABLE and LUMIVOKE_MODULES load, directly or
# through each other, from LUMIVOKE_DLL_DIR into the install prefix under their own names.
#
# file(GET_RUNTIME_DEPENDENCIES) reads a PE file's imports in lower case ("qt6core.dll") and then looks
# them up on this case-sensitive file system, where the SDK holds "Qt6Core.dll". So it looks in a scratch
# folder of lower-case links to the SDK's DLLs, and each one found is installed from its real file.
file(REMOVE_RECURSE "${LUMIVOKE_SCRATCH}")
file(MAKE_DIRECTORY "${LUMIVOKE_SCRATCH}")
file(GLOB dlls "${LUMIVOKE_DLL_DIR}/*.dll")
foreach(dll IN LISTS dlls)
  get_filename_component(name "${dll}" NAME)
  string(TOLOWER "${name}" lower)
  file(CREATE_LINK "${dll}" "${LUMIVOKE_SCRATCH}/${lower}" SYMBOLIC)
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${LUMIVOKE_OBJDUMP}")
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES "${LUMIVOKE_EXECUTABLE}"
  MODULES ${LUMIVOKE_MODULES}
  DIRECTORIES "${LUMIVOKE_SCRATCH}"
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR windows_own)
foreach(link IN LISTS found)
  file(REAL_PATH "${link}" dll)
  file(INSTALL "${dll}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
  # `cmake --install --strip` strips these too: half the size of Qt's DLLs, a tenth of libstdc++'s.
  if(CMAKE_INSTALL_DO_STRIP AND LUMIVOKE_STRIP)
    get_filename_component(name "${dll}" NAME)
    execute_process(COMMAND "${LUMIVOKE_STRIP}" "${CMAKE_INSTALL_PREFIX}/${name}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
