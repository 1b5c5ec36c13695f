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

# qor_test_folder(<folder> LIBS <libs>...): one test program for every *_test.cpp
# under tests/<folder> (nested folders included), so the sanitized library is
# linked once per folder rather than once per file. CTest runs one process per
# test suite (see qor_add_test_suites).
function(qor_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  list(SORT tests)
  string(REPLACE "/" "_" prefix "${folder}")
  set(target "${prefix}_tests")
  add_executable(${target} ${tests})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} qortest_support GTest::gmock GTest::gtest_main)
  qor_batch(${target} PCH_FROM qortest_pch)
  qor_add_test_suites(${target})
endfunction()

# qor_add_test_suites(<target>): after <target> links, list its cases and add
# one CTest entry per suite ("Suite.*"). A process per case would spend most
# of its time starting and stopping the sanitizer runtime.
function(qor_add_test_suites target)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${target}> -DOUT=${out}
            -DRESULTS=${PROJECT_BINARY_DIR}/test-results -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}
            -DSRCDIR=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/QorTestSuites.cmake
    BYPRODUCTS ${out}
    VERBATIM)
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include}"
    "if(EXISTS [==[${out}]==])\n"
    "  include([==[${out}]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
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
    qor_batch(${target} NO_UNITY PCH_FROM qorsim)
    add_test(NAME ${target}
      COMMAND ${target} "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  endif()
endfunction()

# Unity batches and precompiled headers (QOR_UNITY, QOR_PCH). A batch compiles
# several sources as one, so their file-local names meet: a source whose local
# names clash with another's is listed in QOR_UNITY_ALONE and compiled by itself.
set(QOR_UNITY_ALONE)
set(QOR_PCH_STD <algorithm> <array> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <functional> <limits> <map> <memory> <set> <span> <string> <utility> <vector>)

# qor_batch(<target> [NO_UNITY] [PCH_FROM <target>] [PCH <header>...]): batch
# the target's sources and give it the precompiled headers, its own or another
# target's (same compile options only).
function(qor_batch target)
  cmake_parse_arguments(ARG "NO_UNITY" "PCH_FROM" "PCH" ${ARGN})
  if(QOR_UNITY AND NOT ARG_NO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QOR_UNITY_BATCH})
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
      if(rel IN_LIST QOR_UNITY_ALONE)
        set_source_files_properties("${src}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  if(QOR_PCH)
    if(ARG_PCH_FROM)
      target_precompile_headers(${target} REUSE_FROM ${ARG_PCH_FROM})
    elseif(ARG_PCH)
      target_precompile_headers(${target} PRIVATE ${ARG_PCH})
    endif()
  endif()
endfunction()
