# One static library per folder under src/. Sources are found by glob so that adding a file needs no
# edit here; headers are included as "layer/Name.h" from the src/ root.
function(vela_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT _sources)
    set(_sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(vela_${name} STATIC ${_sources})
  target_include_directories(vela_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vela_${name} PUBLIC ${ARG_DEPS} vela_build_settings)
  vela_warnings(vela_${name})
endfunction()
