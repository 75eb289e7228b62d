# THIRD_PARTY_NOTICES.txt for this build's programs, in the build folder,
# assembled by scripts/make-notices.sh from the copyright files of the
# libraries linked in. Remade at every build (it takes a moment and rewrites
# the file only when the text changes), so a library that a source file
# starts to include gets its notice at once.
if(WIN32)
  set(vr_notice_origin --windows ${VR_JPEG_CACHE}/src/tree)
else()
  if(VR_JPEG_STATIC)
    set(VR_JPEG_NOTICE_LIBRARY ${VR_JPEG_STATIC})
  else()
    list(GET JPEG_LIBRARIES 0 VR_JPEG_NOTICE_LIBRARY)
  endif()
  set(vr_notice_origin --native ${VR_JPEG_NOTICE_LIBRARY})
endif()
add_custom_target(notices ALL
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-notices.sh
          ${CMAKE_BINARY_DIR}/THIRD_PARTY_NOTICES.txt ${CMAKE_SOURCE_DIR} ${vr_notice_origin}
  VERBATIM)
