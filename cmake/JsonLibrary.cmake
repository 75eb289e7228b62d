# nlohmann-json, header-only, from Debian's nlohmann-json3-dev, as the
# target vr_json. Its headers sit in /usr/include, which the Windows build
# must not search (the host's C library headers are there too), so both
# builds reach them through a folder of the build that holds nothing but a
# link to the library's own folder.
find_path(VR_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT VR_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: run scripts/install-deps.sh (nlohmann-json3-dev)")
endif()
set(vr_json_link_dir ${CMAKE_BINARY_DIR}/vr-json-include)
file(MAKE_DIRECTORY ${vr_json_link_dir})
if(NOT EXISTS ${vr_json_link_dir}/nlohmann)
  file(CREATE_LINK ${VR_JSON_INCLUDE_DIR}/nlohmann ${vr_json_link_dir}/nlohmann SYMBOLIC)
endif()
add_library(vr_json INTERFACE)
target_include_directories(vr_json SYSTEM INTERFACE ${vr_json_link_dir})
