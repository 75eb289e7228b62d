# libjpeg-turbo for the Windows build: built once from Debian's source
# package by scripts/build-jpeg-mingw.sh into a cache folder shared by builds.
if(DEFINED ENV{VR_CACHE_DIR})
  set(VR_CACHE_DIR $ENV{VR_CACHE_DIR})
else()
  set(VR_CACHE_DIR $ENV{HOME}/.cache/vantor-resize)
endif()
set(VR_JPEG_CACHE ${VR_CACHE_DIR}/libjpeg-turbo-mingw64)

execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-jpeg-mingw.sh ${VR_JPEG_CACHE}
  RESULT_VARIABLE vr_jpeg_result)
if(NOT vr_jpeg_result EQUAL 0)
  message(FATAL_ERROR "building libjpeg-turbo for Windows failed")
endif()

add_library(vr_jpeg INTERFACE)
target_include_directories(vr_jpeg INTERFACE ${VR_JPEG_CACHE}/prefix/include)
target_link_libraries(vr_jpeg INTERFACE ${VR_JPEG_CACHE}/prefix/lib/libjpeg.a)
