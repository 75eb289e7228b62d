# THIRD_PARTY_NOTICES.txt for this build's programs, in the build folder,
# assembled by scripts/make-notices.sh from the copyright files of the
# libraries linked in. Remade at every build (it takes a moment and rewrites
# the file only when the text changes), so a library that a source file
# starts to include gets its notice at once.
if(WIN32)
  set(vr_notice_origin --windows ${VR_JPEG_CACHE}/src/tree)
elseif(VR_JPEG_STATIC)
  set(vr_notice_origin --native ${VR_JPEG_STATIC})
else()
  list(GET JPEG_LIBRARIES 0 vr_jpeg_library)
  set(vr_notice_origin --native ${vr_jpeg_library})
endif()
add_custom_target(notices ALL
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-notices.sh
          ${CMAKE_BINARY_DIR}/THIRD_PARTY_NOTICES.txt ${CMAKE_SOURCE_DIR} ${vr_notice_origin}
  VERBATIM)
