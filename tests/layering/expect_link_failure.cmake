# Builds link_fixture/ with the build's layer table and library machinery, once with static and once with
# shared libraries, and passes only when the low layer's call up to a function the higher layer defines
# fails to link, both in the low layer's test program and in its library's closed program, while the
# higher layer's program links.
#   -DFIXTURE=<link_fixture> -DCHECK_DIR=<cmake folder> -DWORK=<scratch build folder>
#   -DCXX=<compiler> -DMAKE_PROGRAM=<ninja> -DLINKER_FLAGS=<flags>
file(REMOVE_RECURSE "${WORK}")

function(build dir target out_result out_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${dir}" --target ${target}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

foreach(shared IN ITEMS OFF ON)
  set(kind static)
  if(shared)
    set(kind shared)
  endif()
  set(dir "${WORK}/${kind}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${FIXTURE}" -B "${dir}" -G Ninja
            "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
            "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${LINKER_FLAGS}"
            "-DQOR_CMAKE_DIR=${CHECK_DIR}" "-DQOR_SHARED_LIBS=${shared}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the link fixture with ${kind} libraries did not configure:\n${out}${err}")
  endif()
  build("${dir}" high_tests result text)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the higher layer's program of the link fixture with ${kind} libraries did not build:\n${text}")
  endif()
  foreach(target IN ITEMS low_tests qorbase_closed)
    build("${dir}" ${target} result text)
    if(result EQUAL 0 OR NOT text MATCHES "undefined (symbol|reference)[^\n]*HighValue")
      message(FATAL_ERROR "${target} with ${kind} libraries did not refuse the call from core/base up to "
                          "HighValue, which only world/ defines, as an undefined name:\n${text}")
    endif()
  endforeach()
endforeach()
message(STATUS "the call from core/base up to world/ fails to link, with static and with shared libraries")
