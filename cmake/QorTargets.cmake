# Helpers that keep the per-folder build files to a line or two.

# qor_sources(<out-var> <folder>...): every .cpp under the given src/ folders.
function(qor_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# qor_test_folder(<folder> LIBS <libs>...): one test program per *_test.cpp in
# tests/<folder>, discovered by CTest. One program per file keeps a broken test
# in one file from hiding the others.
function(qor_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp")
  string(REPLACE "/" "_" prefix "${folder}")
  foreach(src IN LISTS tests)
    get_filename_component(name "${src}" NAME_WE)
    set(target "${prefix}_${name}")
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} qortest_support GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QOR_TEST_SRCDIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()

# qor_fuzz_target(<name> LIBS <libs>...): tests/fuzz/<name>_fuzz.cpp defines
# LLVMFuzzerTestOneInput. Normal builds link it with a replay driver that runs
# the kept corpus and a bounded, seeded set of mutations as a CTest case; with
# QOR_LIBFUZZER it becomes a real libFuzzer binary.
function(qor_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(src "${PROJECT_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp")
  set(target "fuzz_${name}")
  if(QOR_LIBFUZZER)
    add_executable(${target} "${src}")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} qortest_support)
  else()
    add_executable(${target} "${src}" "${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} qortest_support)
    add_test(NAME ${target}
      COMMAND ${target} "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  endif()
endfunction()
