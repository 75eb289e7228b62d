# libjpeg-turbo for the Windows build, built once from Debian's source
# package into a cache folder shared by builds. scripts/install-deps.sh
# builds it (through scripts/build-jpeg-mingw.sh) before CMake runs; this
# step only checks that it is there.
if(DEFINED ENV{VR_CACHE_DIR})
  set(VR_CACHE_DIR $ENV{VR_CACHE_DIR})
else()
  set(VR_CACHE_DIR $ENV{HOME}/.cache/vantor-resize)
endif()
set(VR_JPEG_CACHE ${VR_CACHE_DIR}/libjpeg-turbo-mingw64)

execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-jpeg-mingw.sh --check ${VR_JPEG_CACHE}
  RESULT_VARIABLE vr_jpeg_result)
if(NOT vr_jpeg_result EQUAL 0)
  message(FATAL_ERROR
    "libjpeg-turbo for Windows is not built in ${VR_JPEG_CACHE}. "
    "Run scripts/install-deps.sh (or scripts/build-jpeg-mingw.sh ${VR_JPEG_CACHE}) first.")
endif()

add_library(vr_jpeg INTERFACE)
target_include_directories(vr_jpeg INTERFACE ${VR_JPEG_CACHE}/prefix/include)
target_link_libraries(vr_jpeg INTERFACE ${VR_JPEG_CACHE}/prefix/lib/libjpeg.a)
