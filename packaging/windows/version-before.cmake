# Makes the build one version older than the source says: scripts/windows builds the program once more with
# -DCMAKE_PROJECT_Lumivoke_INCLUDE=<this file> (read as the last step of project()) for the installer's
# test, which installs this version over that one.
if(PROJECT_VERSION_PATCH GREATER 0)
  math(EXPR PROJECT_VERSION_PATCH "${PROJECT_VERSION_PATCH} - 1")
elseif(PROJECT_VERSION_MINOR GREATER 0)
  math(EXPR PROJECT_VERSION_MINOR "${PROJECT_VERSION_MINOR} - 1")
  set(PROJECT_VERSION_PATCH 99)
else()
  math(EXPR PROJECT_VERSION_MAJOR "${PROJECT_VERSION_MAJOR} - 1")
  set(PROJECT_VERSION_MINOR 99)
  set(PROJECT_VERSION_PATCH 99)
endif()
set(PROJECT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
foreach(part IN ITEMS "" _MAJOR _MINOR _PATCH)
  set(Lumivoke_VERSION${part} ${PROJECT_VERSION${part}})
  set(CMAKE_PROJECT_VERSION${part} ${PROJECT_VERSION${part}})
endforeach()
message(STATUS "Built as the version before this one: ${PROJECT_VERSION}")
