# screens: the README's pictures of the main road, made by the program headless;
# the walk behind it is also what the screens test checks.
if(NOT ARBOLET_FUZZ)
  add_library(screens_walk STATIC ${CMAKE_SOURCE_DIR}/tools/screens/walk.cpp)
  target_include_directories(screens_walk PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(screens_walk PUBLIC ${ARBOLET_WHOLE})
  add_executable(screens ${CMAKE_SOURCE_DIR}/tools/screens/screens.cpp)
  target_link_libraries(screens PRIVATE screens_walk)

  function(_screens_link_tests)
    if(TARGET store_screens_test)
      target_link_libraries(store_screens_test PRIVATE screens_walk)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _screens_link_tests)
endif()
