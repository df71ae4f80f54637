# zlib is the Huffman coder's baseline; it is linked to that benchmark only.
if(ARBOLET_BENCH AND NOT ARBOLET_FUZZ)
  find_package(ZLIB REQUIRED)
  # The start-up benchmark's baseline: a bare SDL program, next to the program.
  add_executable(sdl_trivial ${CMAKE_SOURCE_DIR}/bench/sdl_trivial.cpp)
  target_link_libraries(sdl_trivial PRIVATE PkgConfig::SDL2)
  function(arbolet_bench_links)
    if(TARGET huffman_bench)
      target_link_libraries(huffman_bench PRIVATE ZLIB::ZLIB)
    endif()
    # It starts the program on the sample and the baseline, found beside itself.
    if(TARGET startup_bench)
      add_dependencies(startup_bench arbolet sdl_trivial sample_catalogue)
    endif()
  endfunction()
  # The bench targets are made after the build.cmake files are read.
  cmake_language(DEFER CALL arbolet_bench_links)
endif()
