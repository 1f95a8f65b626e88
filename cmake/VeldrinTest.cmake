# veldrin_add_test(NAME SOURCES file... LIBS lib... [LABELS label...] [ENV VAR=value...])
# One GoogleTest executable registered as one CTest test. Under the MinGW cross build CTest
# runs it through Wine (CMAKE_CROSSCOMPILING_EMULATOR).
function(veldrin_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VELDRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELDRIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" ${T_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}")
endfunction()
