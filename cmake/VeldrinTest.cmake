# veldrin_add_test(NAME [REGISTRY] SOURCES file... LIBS lib... [LABELS label...] [ENV VAR=value...]
#                  [LAUNCHER command...])
# One GoogleTest executable registered as one CTest test. Under the MinGW cross build CTest
# runs it through Wine (CMAKE_CROSSCOMPILING_EMULATOR). REGISTRY marks a test that uses the
# registry: under Wine such tests share one registry, and two of them running at the same time
# have seen each other's keys vanish, so they take turns. (On Linux each test has its own hive.)
# LAUNCHER runs the test through a command of its own, such as xvfb-run for a real X server.

if(CMAKE_CROSSCOMPILING)
  # Every Windows test runs in the build tree's own Wine prefix, made once before the first test.
  # Wine takes the Windows locale, and with it the ANSI and OEM code pages the tests expect
  # (1252 and 437), from the Unix one, so that is pinned.
  set(VELDRIN_WINE_ENV "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "WINEDEBUG=-all"
      "WINEDLLOVERRIDES=mscoree,mshtml=" "LC_ALL=C.UTF-8")
  # Where the zip tests under Wine leave their archives for the Linux readers (tests/wine).
  set(VELDRIN_OUTSIDE_READERS ${CMAKE_BINARY_DIR}/outside-readers)
  add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i)
  set_tests_properties(wine_prefix PROPERTIES ENVIRONMENT "${VELDRIN_WINE_ENV}" FIXTURES_SETUP wine_prefix)
endif()

function(veldrin_add_test name)
  cmake_parse_arguments(T "REGISTRY" "" "SOURCES;LIBS;LABELS;ENV;LAUNCHER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VELDRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELDRIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(T_LAUNCHER)
    add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${name}> --gtest_color=no)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  endif()
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" ${T_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}")
  if(CMAKE_CROSSCOMPILING)
    if(T_REGISTRY)
      veldrin_test_under_wine(${name} REGISTRY)
    else()
      veldrin_test_under_wine(${name})
    endif()
  endif()
endfunction()

# veldrin_test_under_wine(NAME [REGISTRY]): the test runs in the build tree's Wine prefix, after
# it is made; REGISTRY as for veldrin_add_test.
function(veldrin_test_under_wine name)
  cmake_parse_arguments(T "REGISTRY" "" "" ${ARGN})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${VELDRIN_WINE_ENV})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  if(T_REGISTRY)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_registry)
  endif()
endfunction()
