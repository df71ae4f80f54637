# The program test runs the real program binary.
if(TARGET store_program_test)
  target_compile_definitions(store_program_test PRIVATE ARBOLET_PROGRAM="$<TARGET_FILE:arbolet>")
  add_dependencies(store_program_test arbolet)
endif()
