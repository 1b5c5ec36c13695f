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
  qor_fixed_address(${target})
  qor_batch(${target} PCH_FROM qortest_pch)
  qor_add_test_suites(${target})
endfunction()

# qor_fixed_address(<target>): link a test program at a fixed address. As a
# position-independent program a sanitized test program carries over a
# million relocations that the loader applies each time one starts, and CTest
# starts one per suite.
function(qor_fixed_address target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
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

# qor_fuzz_targets(LIBS <libs>... SOURCES <files>...): each tests/fuzz/<name>_fuzz.cpp
# defines LLVMFuzzerTestOneInput. With QOR_LIBFUZZER each becomes a real
# libFuzzer binary fuzz_<name>. Otherwise all of them link into one replay
# program, each entry point renamed QorFuzz_<name>, and CTest case fuzz_<name>
# runs "fuzz_replay <name> <corpus>": the kept corpus and a bounded, seeded set
# of mutations. One program links the sanitized library once, not once a target.
function(qor_fuzz_targets)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  set(names)
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(name "${src}" NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name "${name}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  if(QOR_LIBFUZZER)
    # fuzz_targets builds them all (scripts/fuzz); the libraries carry the coverage instrumentation too.
    add_custom_target(fuzz_targets)
    foreach(name IN LISTS names)
      set(target "fuzz_${name}")
      add_executable(${target} "${PROJECT_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp")
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${target} PRIVATE ${ARG_LIBS} qortest_support)
      add_dependencies(fuzz_targets ${target})
    endforeach()
    return()
  endif()
  set(table "${CMAKE_CURRENT_BINARY_DIR}/fuzz_targets.cpp")
  set(declarations "")
  set(entries "")
  set(sources)
  foreach(name IN LISTS names)
    set(src "${PROJECT_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp")
    set_source_files_properties("${src}" PROPERTIES COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=QorFuzz_${name}")
    list(APPEND sources "${src}")
    string(APPEND declarations "extern \"C\" int QorFuzz_${name}(const uint8_t* data, size_t size);\n")
    string(APPEND entries "    {\"${name}\", &QorFuzz_${name}},\n")
  endforeach()
  file(CONFIGURE OUTPUT "${table}" CONTENT
"// Written by qor_fuzz_targets: every fuzz target linked into fuzz_replay.
#include <cstddef>
#include <cstdint>

#include \"support/fuzz_targets.h\"

${declarations}
namespace qor::test {
const FuzzTarget kFuzzTargets[] = {
${entries}};
const size_t kFuzzTargetCount = sizeof(kFuzzTargets) / sizeof(kFuzzTargets[0]);
}  // namespace qor::test
")
  add_executable(fuzz_replay ${sources} "${table}" "${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp")
  target_link_libraries(fuzz_replay PRIVATE ${ARG_LIBS} qortest_support)
  qor_fixed_address(fuzz_replay)
  qor_batch(fuzz_replay NO_UNITY PCH_FROM qorsim)
  # Writes the seeds of the targets that read whole files (tests/support/fuzz_seeds.h) into the corpora.
  add_executable(fuzz_seeds "${PROJECT_SOURCE_DIR}/tests/support/fuzz_seeds_main.cpp")
  target_link_libraries(fuzz_seeds PRIVATE ${ARG_LIBS} qortest_support)
  target_compile_definitions(fuzz_seeds PRIVATE QOR_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/fuzz/corpus")
  qor_fixed_address(fuzz_seeds)
  foreach(name IN LISTS names)
    add_test(NAME fuzz_${name}
      COMMAND fuzz_replay ${name} "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  endforeach()
endfunction()

# Unity batches and precompiled headers (QOR_UNITY, QOR_PCH). A batch compiles
# several sources as one, so their file-local names meet: of two sources of one
# target whose file-local names clash, one is named here (by file name) and
# compiled by itself. Naming one of each pair keeps batches sound whichever way
# the sources fall into them.
set(QOR_UNITY_ALONE
  # src/
  character.cpp dat_record.cpp game_obj.cpp game_obj_child_set.cpp game_obj_properties.cpp game_root.cpp
  new_game_setup.cpp new_game_setup_forces.cpp object_tree.cpp rule_formulas.cpp rules_mgr_placement.cpp
  system.cpp system_derived_state.cpp system_properties.cpp system_types.cpp table.cpp win32_resources.cpp
  # tests/support/
  synthetic_campaign.cpp synthetic_character_mgr.cpp synthetic_facilities.cpp synthetic_galaxy.cpp
  # tests/core/
  classic_stream_test.cpp game_obj_test.cpp game_root_test.cpp id_map_test.cpp notif_payload_test.cpp
  object_key_set_test.cpp object_registry_test.cpp object_tree_test.cpp save_stream_test.cpp
  state_checksum_record_test.cpp
  # tests/data/
  assault_resolver_test.cpp bombardment_resolver_test.cpp capacity_test.cpp route_context_test.cpp
  victory_battle_test.cpp victory_test.cpp
  # tests/world/
  cap_ship_test.cpp character_mgr_cast_test.cpp character_mgr_test.cpp character_test.cpp facility_test.cpp
  fight_squad_test.cpp fleet_test.cpp manu_mgr_system_test.cpp proc_facility_test.cpp role_container_test.cpp
  role_test.cpp sector_test.cpp side_build_queues_test.cpp side_flow_test.cpp side_maintenance_test.cpp
  side_research_test.cpp special_forces_test.cpp story_character_test.cpp system_incidents_test.cpp
  system_test.cpp troop_reg_test.cpp
  # tests/sim/
  fleet_move_end_to_end_test.cpp lock_and_root_events_test.cpp loyalty_event_test.cpp side_queue_events_test.cpp)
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
      get_filename_component(name "${src}" NAME)
      if(name IN_LIST QOR_UNITY_ALONE)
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
