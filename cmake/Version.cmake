# The program's version in each form its places need, from PROJECT_VERSION:
#   VR_VERSION          1.9.0     (the CLI's --version)
#   VR_VERSION_SHORT    1.9       (About box, product page, manual; the patch
#                                  number shows only when it is not 0)
#   VR_VERSION_QUAD     1.9.0.0   (VERSIONINFO strings, manifest)
#   VR_VERSION_COMMAS   1,9,0,0   (VERSIONINFO numbers)
set(VR_VERSION ${PROJECT_VERSION})
if(PROJECT_VERSION_PATCH EQUAL 0)
  set(VR_VERSION_SHORT ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(VR_VERSION_SHORT ${VR_VERSION})
endif()
set(VR_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(VR_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)

set(VR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/resources/version.h.in ${VR_GENERATED_DIR}/version.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/app.manifest.in ${VR_GENERATED_DIR}/app.manifest @ONLY)
include_directories(${VR_GENERATED_DIR})

# The help pages (manual, product page, gallery) copied into dest; a name
# ending in ".in" gets the version filled in and loses the ending. At
# configure time: CMake configures again when a page changes.
function(vr_configure_help dest)
  file(GLOB pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/help/*)
  foreach(page ${pages})
    get_filename_component(name ${page} NAME)
    if(name MATCHES "^(.*)\\.in$")
      configure_file(${page} ${dest}/${CMAKE_MATCH_1} @ONLY)
    else()
      configure_file(${page} ${dest}/${name} COPYONLY)
    endif()
  endforeach()
endfunction()
vr_configure_help(${CMAKE_BINARY_DIR}/help)
