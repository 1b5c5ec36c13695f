# Helpers that keep the per-folder build files to a line or two.
include(${CMAKE_CURRENT_LIST_DIR}/QorUnity.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/QorImage.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/QorLayers.cmake)
# Where the batch planner looks up the headers a source includes.
set(QOR_UNITY_INCLUDE_DIRS "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tools" "${PROJECT_SOURCE_DIR}/tests")
# A test program's sources share most of what they compile (its rank's headers and fixtures, and the
# templates and inline functions they use, each emitted once a batch): its batches hold twice a library's.
# With their file-scope names kept apart, the test programs' compile jobs from clean took 510 s summed in
# 36 batches of 24 against 628 s in 75 of 12 (cache off, two cores side by side); batches of 48 were no
# faster, and their largest took 39 s alone.
set(QOR_TEST_UNITY_BATCH 24 CACHE STRING "Sources per unity batch of a test program and of the fuzz replays")

# qor_rank_tests(<ranks>): one test program per rank of the first <ranks>, named after the rank's
# first folder (tests/core/base -> core_base_tests), linking the rank's library, the test support and the
# installation's library (tools/CMakeLists.txt) of its rank or below, nothing higher, so the sanitized
# libraries are linked once per rank rather than once per file. Each *_test.cpp under tests/ joins the
# program of its folder's rank; one that needs a higher rank, by what it includes directly or through the
# test support (qor_link_rank), stops the configure step with its name: it belongs in a folder of that
# rank. A call up to what only a higher rank defines, with no include to show it, fails to link. Each
# program files the classes of its own rank and below (qor_test_classes). CTest runs one process per test
# suite (see qor_add_test_suites).
function(qor_rank_tests ranks)
  set(root "${PROJECT_SOURCE_DIR}/tests")
  set(raised "")
  foreach(rank RANGE 1 ${ranks})
    qor_rank_files(tests "${root}" ${rank} "*_test.cpp")
    foreach(test IN LISTS tests)
      qor_link_rank("${test}" needed ROOT "${root}")
      if(needed GREATER rank)
        file(RELATIVE_PATH name "${root}" "${test}")
        list(GET QOR_RANK_${needed}_FOLDERS 0 needed_folder)
        list(APPEND raised "  ${name} needs ${needed_folder}/\n")
      endif()
      list(APPEND tests_${rank} "${test}")
    endforeach()
  endforeach()
  if(raised)
    list(JOIN raised "" raised)
    message(FATAL_ERROR "tests that need a rank above their folder's: move each to a folder of that rank, "
                        "or drop the include that raises it:\n${raised}")
  endif()
  foreach(rank RANGE 1 ${ranks})
    if(NOT tests_${rank})
      continue()
    endif()
    list(GET QOR_RANK_${rank}_FOLDERS 0 folder)
    string(REPLACE "/" "_" prefix "${folder}")
    set(target "${prefix}_tests")
    qor_rank_library(${rank} lib)
    get_property(support GLOBAL PROPERTY QOR_RANK_${rank}_SUPPORT)
    qor_test_classes(${rank} classes)
    list(SORT tests_${rank})
    add_executable(${target} ${tests_${rank}} "${classes}")
    get_property(install GLOBAL PROPERTY QOR_RANK_${rank}_INSTALL)
    target_link_libraries(${target} PRIVATE ${lib} ${support} ${install} qortest_main GTest::gmock GTest::gtest)
    qor_fixed_address(${target})
    set_property(TARGET ${target} PROPERTY QOR_UNITY_BATCH ${QOR_TEST_UNITY_BATCH})
    qor_batch(${target} PCH_FROM qortest_pch)
    qor_add_test_suites(${target})
  endforeach()
endfunction()

# qor_test_classes(<rank> <out>): writes the source of RegisterTestClasses and PrepareTestCampaign
# (tests/support/rank_classes.h) for a program of the rank and answers its path: they call
# RegisterClassesUpTo<Folder>() and PrepareCampaignUpTo<Folder>() of the rank's first folder, or of the
# nearest rank below whose test support has them (rank_classes_<folder>.cpp), or nothing. A new rank with classes of its own adds its rank_classes_<folder>.cpp, chained to the one below.
function(qor_test_classes rank out)
  set(call "")
  set(prepare "(void)campaign;")
  set(at ${rank})
  while(at GREATER 0 AND NOT call)
    list(GET QOR_RANK_${at}_FOLDERS 0 folder)
    string(REPLACE "/" "_" file "${folder}")
    if(EXISTS "${PROJECT_SOURCE_DIR}/tests/support/rank_classes_${file}.cpp")
      string(REPLACE "/" ";" parts "${folder}")
      string(REPLACE "_" ";" parts "${parts}")
      set(name "")
      foreach(part IN LISTS parts)
        string(SUBSTRING "${part}" 0 1 head)
        string(SUBSTRING "${part}" 1 -1 tail)
        string(TOUPPER "${head}" head)
        string(APPEND name "${head}${tail}")
      endforeach()
      set(call "RegisterClassesUpTo${name}();")
      set(prepare "PrepareCampaignUpTo${name}(campaign);")
    endif()
    math(EXPR at "${at} - 1")
  endwhile()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/rank_${rank}_test_classes.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT
"// Written by qor_test_classes: the classes a test program of rank ${rank} files.
#include \"support/rank_classes.h\"

namespace qor::test {

void RegisterTestClasses() { ${call} }
void PrepareTestCampaign(Campaign& campaign) { ${prepare} }

}  // namespace qor::test
")
  set(${out} "${source}" PARENT_SCOPE)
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
# CTest entries of a few suites each ("<target>/<k>", QorTestSuites.cmake). A
# process per case or per suite would spend most of its time starting and
# stopping the sanitizer runtime. A program whose
# QOR_ONE_SHUFFLED_PROCESS property is on gets one entry instead, <target>_shuffled:
# every case in one process, in a shuffled order, twice over. Its QOR_TEST_ENVIRONMENT property, a list of
# NAME=VALUE, joins each entry's environment.
function(qor_add_test_suites target)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  # The entries run in an empty folder, as the fuzz replays do (qor_fuzz_targets says why): every data
  # file a case's game loads is looked up there first, and in the build folder each miss read its hundred
  # and more entries (a second of smoke_tests/1's CPU, most of it kernel time).
  set(workdir "${CMAKE_CURRENT_BINARY_DIR}/test_work")
  file(MAKE_DIRECTORY "${workdir}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${target}> -DOUT=${out}
            -DSHUFFLED=$<BOOL:$<TARGET_PROPERTY:${target},QOR_ONE_SHUFFLED_PROCESS>>
            -DRESULTS=${PROJECT_BINARY_DIR}/test-results -DWORKDIR=${workdir}
            -DSRCDIR=${PROJECT_SOURCE_DIR}
            "-DENVIRONMENT=$<TARGET_PROPERTY:${target},QOR_TEST_ENVIRONMENT>"
            -P ${PROJECT_SOURCE_DIR}/cmake/QorTestSuites.cmake
    BYPRODUCTS ${out}
    VERBATIM)
  # The entries are written after a link: a change to how they are written links the program again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/QorTestSuites.cmake)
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
  set(paths)
  foreach(name IN LISTS names)
    set(src "${PROJECT_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp")
    list(APPEND paths "${src}")
    string(APPEND declarations "extern \"C\" int QorFuzz_${name}(const uint8_t* data, size_t size);\n")
    string(APPEND entries "    {\"${name}\", &QorFuzz_${name}},\n")
  endforeach()
  if(QOR_UNITY)
    # Each target's entry point takes its own name as it is included, so the
    # batches are written here rather than by CMake's unity build. They name the
    # targets through the tests' include folder, not by the clone's path, so the
    # compiler cache finds them by their text from a clone at another path.
    # Batched as the test programs are: about 44 s summed in 7 batches of 12, 41 s in 4 of 24 (cache off).
    set(QOR_UNITY_BATCH ${QOR_TEST_UNITY_BATCH})
    qor_plan_batches(plan RENAMED LLVMFuzzerTestOneInput SOURCES ${paths})
    set(texts)
    foreach(name IN LISTS names)
      list(APPEND texts "#define LLVMFuzzerTestOneInput QorFuzz_${name}\n#include \"fuzz/${name}_fuzz.cpp\"\n#undef LLVMFuzzerTestOneInput\n")
    endforeach()
    qor_write_batches(sources "${CMAKE_CURRENT_BINARY_DIR}/fuzz_batch" "// Written by qor_fuzz_targets: one batch of fuzz targets."
      PLAN ${plan} TEXTS ${texts})
    list(LENGTH names count)
    list(LENGTH sources batches)
    message(STATUS "fuzz_replay: ${count} sources in ${batches} unity batches")
  else()
    foreach(name src IN ZIP_LISTS names paths)
      set_source_files_properties("${src}" PROPERTIES COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=QorFuzz_${name}")
    endforeach()
    set(sources ${paths})
  endif()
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
  # The replays compile as the test programs do, so they take the tests' precompiled headers.
  qor_batch(fuzz_replay NO_UNITY PCH_FROM qortest_pch)
  # Writes the seeds of the targets that read whole files (tests/support/fuzz_seeds.h) into the corpora.
  add_executable(fuzz_seeds "${PROJECT_SOURCE_DIR}/tests/support/fuzz_seeds_main.cpp")
  target_link_libraries(fuzz_seeds PRIVATE ${ARG_LIBS} qortest_support)
  qor_fixed_address(fuzz_seeds)
  # The data loaders look a bare file name up in the working folder before the data folder, reading the
  # whole folder to match it without case: in the build folder, a hundred entries for every file of every
  # input. The replays run in an empty folder, where the names are just as absent.
  set(workdir "${CMAKE_CURRENT_BINARY_DIR}/fuzz_work")
  file(MAKE_DIRECTORY "${workdir}")
  foreach(name IN LISTS names)
    add_test(NAME fuzz_${name}
      COMMAND fuzz_replay ${name} "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}"
      WORKING_DIRECTORY "${workdir}")
  endforeach()
endfunction()

# Unity batches and precompiled headers (QOR_UNITY, QOR_PCH). A batch compiles
# several sources as one, so their file-local names meet: a name that two
# sources both define would clash, or worse, quietly join an overload set. The
# batches are therefore drawn at configure time from what each source declares
# (qor_file_scope_names): sources that share a name never share a batch. A new
# source is scanned like the others; a declaration the scan misses still shows
# as a redefinition error, never as a silently merged build.
set(QOR_PCH_STD <algorithm> <array> <atomic> <bit> <chrono> <climits> <cmath> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <iterator> <limits> <map> <memory> <mutex>
    <numbers> <optional> <random> <set> <span> <sstream> <stdexcept> <string> <string_view> <system_error>
    <thread> <tuple> <utility> <variant> <vector>)

# qor_unity_groups(<target>): writes the target's sources, in path order, into the batches
# qor_plan_batches draws, and compiles the batches in their place. CMake's own unity build names each
# source by its absolute path, so a batch's text, which the compiler cache's direct lookup keys on,
# differs from clone to clone; these batches name a source through the include folder that finds it
# (src/ or tests/), or relative to the batch for one the build writes, so a clone at another path hits
# without preprocessing. It runs once the top folder is read (qor_batch defers it), after every source
# that compiles on its own (qor_optimize_sources) is marked.
function(qor_unity_groups target)
  # A target's QOR_UNITY_BATCH property, where set, sizes its batches (the test programs' is QOR_TEST_UNITY_BATCH).
  get_target_property(size ${target} QOR_UNITY_BATCH)
  if(size)
    set(QOR_UNITY_BATCH ${size})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(bin ${target} BINARY_DIR)
  set(paths)
  set(kept)
  foreach(src IN LISTS sources)
    set(path "${src}")
    if(src MATCHES "\\.cpp$" AND NOT IS_ABSOLUTE "${src}")
      set(path "${dir}/${src}")
    endif()
    set(alone OFF)
    if(src MATCHES "\\.cpp$")
      get_source_file_property(alone "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    endif()
    if(src MATCHES "\\.cpp$" AND NOT alone)
      list(APPEND paths "${path}")
    else()
      list(APPEND kept "${src}")
    endif()
  endforeach()
  list(SORT paths)
  qor_plan_batches(plan SOURCES ${paths})
  set(folder "${bin}/${target}_unity")
  set(texts)
  foreach(path IN LISTS paths)
    qor_unity_include("${path}" "${folder}" name)
    list(APPEND texts "#include \"${name}\"\n")
  endforeach()
  qor_write_batches(files "${folder}/${target}" "// Written by qor_unity_groups: one batch of ${target}."
    PLAN ${plan} TEXTS ${texts})
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${files})
  list(LENGTH paths count)
  list(LENGTH files batches)
  message(STATUS "${target}: ${count} sources in ${batches} unity batches")
endfunction()

# qor_write_batches(<out> <prefix> <first line> PLAN <batch>... TEXTS <text>...): writes each source's text
# into the batch the plan gives it, <prefix>_<k>.cpp under the first line, and answers the files; a file
# whose text is unchanged keeps its time, so it is not compiled again.
function(qor_write_batches out prefix heading)
  cmake_parse_arguments(ARG "" "" "PLAN;TEXTS" ${ARGN})
  set(batches 0)
  foreach(batch text IN ZIP_LISTS ARG_PLAN ARG_TEXTS)
    string(APPEND batch_${batch} "${text}")
    if(batch GREATER_EQUAL batches)
      math(EXPR batches "${batch} + 1")
    endif()
  endforeach()
  set(files)
  if(batches GREATER 0)
    math(EXPR last "${batches} - 1")
    foreach(batch RANGE ${last})
      file(CONFIGURE OUTPUT "${prefix}_${batch}.cpp" CONTENT "${heading}\n${batch_${batch}}")
      list(APPEND files "${prefix}_${batch}.cpp")
    endforeach()
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# qor_unity_include(<path> <batch folder> <out>): how a batch names a source: through src/ or tests/
# when exactly one of them holds that name (a quoted include searches every include folder in turn),
# else relative to the batch folder.
function(qor_unity_include path folder out)
  foreach(root IN ITEMS src tests)
    set(base "${PROJECT_SOURCE_DIR}/${root}")
    string(FIND "${path}" "${base}/" at)
    if(at EQUAL 0)
      file(RELATIVE_PATH name "${base}" "${path}")
      set(other tests)
      if(root STREQUAL "tests")
        set(other src)
      endif()
      if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${other}/${name}" AND NOT EXISTS "${folder}/${name}")
        set(${out} "${name}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  file(RELATIVE_PATH name "${folder}" "${path}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# qor_batch(<target> [NO_UNITY] [PCH_FROM <target>] [PCH <header>...]): batch
# the target's sources and give it the precompiled headers, its own or another
# target's (same compile options only).
function(qor_batch target)
  cmake_parse_arguments(ARG "NO_UNITY" "PCH_FROM" "PCH" ${ARGN})
  if(QOR_UNITY AND NOT ARG_NO_UNITY)
    # A deferred call reads its arguments when it runs, so the target's name is written in now.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL qor_unity_groups [[${target}]])")
  endif()
  if(QOR_PCH)
    if(ARG_PCH_FROM)
      target_precompile_headers(${target} REUSE_FROM ${ARG_PCH_FROM})
    elseif(ARG_PCH)
      target_precompile_headers(${target} PRIVATE ${ARG_PCH})
      qor_pch_checksum(${target})
    endif()
  endif()
endfunction()

# qor_pch_checksum(<target>): the compiler cache keys a compile that reads a header image on the image's
# content, which holds absolute paths of the clone that made it; the target that makes the image writes
# beside it a checksum of the image's inputs without those paths (cmake/pch_sum), which the cache takes
# instead when CCACHE_PCH_EXTSUM is set.
# With CLONE_PATHS (an image of the project's own headers, which holds their paths) the keys keep the
# clone's path.
function(qor_pch_checksum target)
  cmake_parse_arguments(ARG "CLONE_PATHS" "" "" ${ARGN})
  set(launcher "${PROJECT_SOURCE_DIR}/cmake/pch_sum")
  if(ARG_CLONE_PATHS)
    list(APPEND launcher --clone-paths)
  endif()
  if(QOR_CCACHE)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${launcher};${PROJECT_SOURCE_DIR};${PROJECT_BINARY_DIR};${QOR_CCACHE}")
  endif()
endfunction()

# qor_optimize_sources(<flag> <target> <source>... [<target> <source>...]): compiles the sources (relative
# to the top folder) of each target with the optimisation flag, each on its own: a unity batch has one set
# of options, and the rest of a batch keeps the build type's.
function(qor_optimize_sources flag)
  set(target "")
  foreach(item IN LISTS ARGN)
    if(TARGET ${item})
      set(target ${item})
      continue()
    endif()
    if(NOT target)
      message(FATAL_ERROR "qor_optimize_sources: ${item} comes before any target")
    endif()
    set(path "${PROJECT_SOURCE_DIR}/${item}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "qor_optimize_sources: no ${item}")
    endif()
    set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
      PROPERTIES COMPILE_OPTIONS "${flag}" SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

# qor_optimized_part(<lib> <flag> <lib> <source>... [<lib> <source>...]): moves the sources listed under
# <lib> (relative to src/) into an object library of its own, <lib>_part, compiled with the flag in unity
# batches of their own, with the library's include folders, definitions and options, and links its objects
# into the library first: a template or inline function both parts emit is linked from the optimised copy.
# The parts share one set of precompiled headers, built by the first. Nothing when none is listed.
function(qor_optimized_part lib flag)
  set(at "")
  set(moved "")
  foreach(item IN LISTS ARGN)
    if(TARGET ${item})
      set(at ${item})
    elseif(at STREQUAL lib)
      set(path "${PROJECT_SOURCE_DIR}/src/${item}")
      if(NOT EXISTS "${path}")
        message(FATAL_ERROR "qor_optimized_part: no src/${item}")
      endif()
      list(APPEND moved "${path}")
    endif()
  endforeach()
  if(NOT moved)
    return()
  endif()
  get_target_property(sources ${lib} SOURCES)
  foreach(path IN LISTS moved)
    if(NOT path IN_LIST sources)
      message(FATAL_ERROR "qor_optimized_part: ${path} is not a source of ${lib}")
    endif()
  endforeach()
  list(REMOVE_ITEM sources ${moved})
  set_property(TARGET ${lib} PROPERTY SOURCES ${sources})
  set(part ${lib}_part)
  add_library(${part} OBJECT ${moved})
  # Position independent as the library's own objects are (and as the precompiled header it reuses).
  get_target_property(type ${lib} TYPE)
  get_target_property(pic ${lib} POSITION_INDEPENDENT_CODE)
  if(type STREQUAL "SHARED_LIBRARY" OR pic)
    set_property(TARGET ${part} PROPERTY POSITION_INDEPENDENT_CODE ON)
  endif()
  get_target_property(links ${lib} LINK_LIBRARIES)
  foreach(property IN ITEMS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(values ${lib} ${property})
    if(values)
      set_property(TARGET ${part} PROPERTY ${property} ${values})
    endif()
  endforeach()
  if(links)
    target_link_libraries(${part} PRIVATE ${links})
  endif()
  target_compile_options(${part} PRIVATE ${flag})
  get_property(pch_host GLOBAL PROPERTY QOR_PART_PCH_HOST)
  if(pch_host)
    qor_batch(${part} PCH_FROM ${pch_host})
  else()
    set_property(GLOBAL PROPERTY QOR_PART_PCH_HOST ${part})
    qor_batch(${part} PCH ${QOR_PCH_STD})
  endif()
  set_property(TARGET ${lib} PROPERTY SOURCES "$<TARGET_OBJECTS:${part}>" ${sources})
endfunction()

# qor_library_code_first(<dir>): in a sanitized Debug build the libraries compile at -Og or -O1 and the
# test programs at -O0, and an inline function or template both use is emitted in each: the linker keeps
# the first copy it meets, and the programs' own objects come first on the link line, so every library's
# hot path ran the unoptimised copies of its accessors, smart pointers and checksum words. Each program
# under <dir> (the closure checks aside) loads the project libraries it links, whole, before its own
# objects: their copies win, and the programs' own calls take them too. Each library already links whole
# on its own (qor_close_library), so nothing more is left undefined. A shared library keeps its own
# copies for its own calls (qor_rank_libraries); the static test support is loaded first here still.
function(qor_library_code_first dir)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qor_library_code_first("${sub}")
  endforeach()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" OR target MATCHES "_closed$")
      continue()
    endif()
    set(archives "")
    set(seen "")
    set(pending ${target})
    while(pending)
      list(POP_FRONT pending current)
      get_target_property(links ${current} LINK_LIBRARIES)
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links interface)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" link "${link}")
        if(NOT TARGET "${link}" OR link IN_LIST seen)
          continue()
        endif()
        list(APPEND seen "${link}")
        get_target_property(imported ${link} IMPORTED)
        get_target_property(link_type ${link} TYPE)
        if(imported)
          continue()
        endif()
        if(link_type STREQUAL "STATIC_LIBRARY")
          list(APPEND archives "$<TARGET_FILE:${link}>")
          list(APPEND pending "${link}")
        elseif(link_type STREQUAL "INTERFACE_LIBRARY")
          list(APPEND pending "${link}")
        endif()
      endforeach()
    endwhile()
    if(archives)
      target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
    endif()
  endforeach()
endfunction()
