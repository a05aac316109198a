# One static library per folder under src/. Sources are found by glob so that adding a file needs no
# edit here; headers are included as "layer/Name.h" from the src/ root. A layer's private headers sit
# in detail/ folders; the layer check of the test suite (tests/layers) keeps other layers out of them
# and keeps DEPS equal to the layers the sources include.

# Records a layer in the ranked list the layer check reads (call lowest first).
function(vela_register_layer name)
  set_property(GLOBAL APPEND PROPERTY VELA_LAYERS ${name})
endfunction()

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
  vela_register_layer(${name})
endfunction()
