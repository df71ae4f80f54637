# screens: the README's pictures of the cards, made by the program headless.
if(NOT ARBOLET_FUZZ)
  add_executable(screens ${CMAKE_SOURCE_DIR}/tools/screens/screens.cpp)
  target_link_libraries(screens PRIVATE ${ARBOLET_WHOLE})
endif()
