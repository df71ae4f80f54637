# The demonstration program of the window layer (not shipped).
if(ARBOLET_TESTS AND NOT ARBOLET_FUZZ)
  add_executable(platform_demo ${CMAKE_SOURCE_DIR}/tests/platform/demo.cpp)
  target_link_libraries(platform_demo PRIVATE ${ARBOLET_WHOLE})
  set_target_properties(platform_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/platform_demo)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testwork/platform_demo)
  add_test(NAME platform_demo_headless COMMAND platform_demo
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testwork/platform_demo)
  set_tests_properties(platform_demo_headless PROPERTIES TIMEOUT 60
    ENVIRONMENT "ARBOLET_DISPLAY=headless;ARBOLET_DEMO_AUTOQUIT=1;ARBOLET_SCREENSHOT=demo_headless.png")
  add_test(NAME platform_demo_sdl COMMAND platform_demo
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testwork/platform_demo)
  set_tests_properties(platform_demo_sdl PROPERTIES TIMEOUT 60
    ENVIRONMENT "ARBOLET_DISPLAY=sdl;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ARBOLET_DEMO_AUTOQUIT=1;ARBOLET_SCREENSHOT=demo_sdl.png")
endif()
