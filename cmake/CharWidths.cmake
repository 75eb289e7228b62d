# The column widths of characters on a terminal, as a table generated at
# build time from Debian's unicode-data package (cmake/make_char_widths.cmake).
set(VR_UNICODE_DATA_DIR /usr/share/unicode CACHE PATH "Where EastAsianWidth.txt and UnicodeData.txt are")
foreach(file EastAsianWidth.txt UnicodeData.txt)
  if(NOT EXISTS ${VR_UNICODE_DATA_DIR}/${file})
    message(FATAL_ERROR "${VR_UNICODE_DATA_DIR}/${file} not found: run scripts/install-deps.sh (unicode-data)")
  endif()
endforeach()
set(VR_CHAR_WIDTH_TABLE ${VR_GENERATED_DIR}/char_width_table.h)
add_custom_command(
  OUTPUT ${VR_CHAR_WIDTH_TABLE}
  COMMAND ${CMAKE_COMMAND} -DEAST_ASIAN_WIDTH=${VR_UNICODE_DATA_DIR}/EastAsianWidth.txt
          -DUNICODE_DATA=${VR_UNICODE_DATA_DIR}/UnicodeData.txt -DOUTPUT=${VR_CHAR_WIDTH_TABLE}
          -P ${CMAKE_SOURCE_DIR}/cmake/make_char_widths.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make_char_widths.cmake
          ${VR_UNICODE_DATA_DIR}/EastAsianWidth.txt ${VR_UNICODE_DATA_DIR}/UnicodeData.txt
  COMMENT "Character widths from Unicode's data"
  VERBATIM)
