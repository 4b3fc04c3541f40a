# Boost.JSON and libsodium, found the same way on Linux, in the Windows cross build and on a Windows
# machine (vcpkg, MSYS2).

# Boost.JSON: the compiled library when Boost's CMake package has it (Debian, vcpkg, MSYS2); otherwise the
# headers alone, compiled once into a small static library (the Windows SDK of scripts/windows).
find_package(Boost 1.81 QUIET CONFIG COMPONENTS json)
if(NOT TARGET Boost::json)
  find_path(LUMIVOKE_BOOST_INCLUDE_DIR boost/json.hpp REQUIRED)
  file(STRINGS ${LUMIVOKE_BOOST_INCLUDE_DIR}/boost/version.hpp boost_version_line
       REGEX "^#define BOOST_VERSION [0-9]+")
  string(REGEX REPLACE "^#define BOOST_VERSION ([0-9]+).*" "\\1" boost_version "${boost_version_line}")
  if(boost_version LESS 108100)
    message(FATAL_ERROR "Boost.JSON 1.81 or later is needed; ${LUMIVOKE_BOOST_INCLUDE_DIR} has ${boost_version}")
  endif()
  add_library(lumivoke_boost_json STATIC ${CMAKE_CURRENT_LIST_DIR}/BoostJsonSource.cpp)
  target_include_directories(lumivoke_boost_json SYSTEM PUBLIC ${LUMIVOKE_BOOST_INCLUDE_DIR})
  target_compile_definitions(lumivoke_boost_json PUBLIC BOOST_JSON_NO_LIB BOOST_CONTAINER_NO_LIB)
  add_library(Boost::json ALIAS lumivoke_boost_json)
endif()

# libsodium: through pkg-config when there is one, else the header and the library by name.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(SODIUM QUIET IMPORTED_TARGET libsodium)
endif()
add_library(lumivoke_sodium INTERFACE)
if(TARGET PkgConfig::SODIUM)
  target_link_libraries(lumivoke_sodium INTERFACE PkgConfig::SODIUM)
else()
  find_path(LUMIVOKE_SODIUM_INCLUDE_DIR sodium.h REQUIRED)
  find_library(LUMIVOKE_SODIUM_LIBRARY NAMES sodium libsodium REQUIRED)
  target_include_directories(lumivoke_sodium INTERFACE ${LUMIVOKE_SODIUM_INCLUDE_DIR})
  target_link_libraries(lumivoke_sodium INTERFACE ${LUMIVOKE_SODIUM_LIBRARY})
endif()
add_library(Lumivoke::sodium ALIAS lumivoke_sodium)
