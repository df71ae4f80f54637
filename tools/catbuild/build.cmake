# The catalogue builder (a test-time program) and the sample catalogue it
# makes from sample/catalogue.txt into build/sample/ (cd/ and c/WINDOWS/qv.ini).
add_library(catbuild_lib STATIC ${CMAKE_SOURCE_DIR}/tools/catbuild/catbuild.cpp
            ${CMAKE_SOURCE_DIR}/tools/catbuild/aliases.cpp)
target_include_directories(catbuild_lib PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(catbuild_lib PUBLIC ${ARBOLET_WHOLE})

add_executable(catbuild ${CMAKE_SOURCE_DIR}/tools/catbuild/main.cpp)
target_link_libraries(catbuild PRIVATE catbuild_lib)

if(NOT ARBOLET_FUZZ)
  set(_catbuild_out ${CMAKE_BINARY_DIR}/sample)
  set(_catbuild_work ${CMAKE_BINARY_DIR}/catbuild-work)
  file(MAKE_DIRECTORY ${_catbuild_work})
  add_custom_command(
    OUTPUT ${_catbuild_work}/sample.stamp
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1 $<TARGET_FILE:catbuild>
            ${CMAKE_SOURCE_DIR}/sample/catalogue.txt ${_catbuild_out}
    COMMAND ${CMAKE_COMMAND} -E touch ${_catbuild_work}/sample.stamp
    DEPENDS catbuild ${CMAKE_SOURCE_DIR}/sample/catalogue.txt
    WORKING_DIRECTORY ${_catbuild_work}
    COMMENT "Building the sample catalogue")
  add_custom_target(sample_catalogue ALL DEPENDS ${_catbuild_work}/sample.stamp)
endif()

# Store tests, the builder's own test and the card benchmark build their catalogues with it; the
# test programs are made after this file is read, so they are linked at the end.
function(_catbuild_link_tests)
  get_property(_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${_targets})
    if(t MATCHES "^store_.*_test$" OR t STREQUAL "storage_catbuild_test")
      target_link_libraries(${t} PRIVATE catbuild_lib)
    elseif(t STREQUAL "cards_bench")
      # It links the layers itself: only the builder's source.
      target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tools/catbuild/catbuild.cpp
                                  ${CMAKE_SOURCE_DIR}/tools/catbuild/aliases.cpp)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _catbuild_link_tests)
