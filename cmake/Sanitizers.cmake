# VELA_SANITIZE=address;undefined or VELA_SANITIZE=thread instruments every target.
if(VELA_SANITIZE)
  string(REPLACE ";" "," _vela_san "${VELA_SANITIZE}")
  # GCC leaves float-to-integer overflow out of "undefined"; a number out of range turned into a
  # count is exactly the kind of fault this build is for.
  if("undefined" IN_LIST VELA_SANITIZE)
    string(APPEND _vela_san ",float-cast-overflow")
  endif()
  add_compile_options(-fsanitize=${_vela_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_vela_san})
endif()
