# zlib is the Huffman coder's baseline; it is linked to that benchmark only.
if(ARBOLET_BENCH AND NOT ARBOLET_FUZZ)
  find_package(ZLIB REQUIRED)
  function(arbolet_bench_link_zlib)
    if(TARGET huffman_bench)
      target_link_libraries(huffman_bench PRIVATE ZLIB::ZLIB)
    endif()
  endfunction()
  # The bench targets are made after the build.cmake files are read.
  cmake_language(DEFER CALL arbolet_bench_link_zlib)
endif()
