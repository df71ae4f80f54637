# The heap manager's tests once more for each switch of "parm.txt": each
# program has its own directory, so its parameter file is its own.
set(_hm_parm_blockhdr "BlockHdr")
set(_hm_parm_cachehdls "CacheHdls")
foreach(cfg blockhdr cachehdls)
  set(_exe core_hm_test_${cfg})
  add_executable(${_exe} ${CMAKE_SOURCE_DIR}/tests/core/hm_test.cpp)
  set_target_properties(${_exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${_exe})
  target_compile_definitions(${_exe} PRIVATE ARBOLET_HM_CONFIG_${cfg})
  target_link_libraries(${_exe} PRIVATE arbolet_test_support GTest::gtest_main)
  file(WRITE ${CMAKE_BINARY_DIR}/tests/${_exe}/parm.txt "${_hm_parm_${cfg}}\r\n")
  set(_work ${CMAKE_BINARY_DIR}/testwork/${_exe})
  file(MAKE_DIRECTORY ${_work})
  gtest_discover_tests(${_exe} WORKING_DIRECTORY ${_work} TEST_PREFIX "${cfg}." DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "ARBOLET_TEST_SOURCE=${CMAKE_SOURCE_DIR};ARBOLET_DISPLAY=headless")
endforeach()
