# VELA_SANITIZE=address;undefined or VELA_SANITIZE=thread instruments every target.
if(VELA_SANITIZE)
  string(REPLACE ";" "," _vela_san "${VELA_SANITIZE}")
  add_compile_options(-fsanitize=${_vela_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_vela_san})
endif()
