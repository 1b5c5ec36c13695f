# Compiles each case of the refused-posts source on its own and passes only when the control compiles and
# every post of a code with no class behind it is refused for that reason.
set(source "${FIXTURE}/post.cpp")
# Under clang the cases share one precompiled header of what they include: parsing it is nearly all of a
# case's time.
set(pch_flags)
if(CXX MATCHES "clang" AND WORK)
  file(MAKE_DIRECTORY "${WORK}")
  set(pch "${WORK}/post_headers.pch")
  execute_process(
    COMMAND "${CXX}" -std=c++20 "-I${SRC}" -x c++-header "${FIXTURE}/post_headers.h" -o "${pch}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the cases' headers did not compile:\n${out}${err}")
  endif()
  set(pch_flags -include-pch "${pch}")
endif()
function(compile_case number result_var out_var)
  execute_process(
    COMMAND "${CXX}" -std=c++20 -fsyntax-only "-I${SRC}" ${pch_flags} -DQOR_CASE=${number} "${source}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

compile_case(1 result out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the control post of a real class did not compile:\n${out}")
endif()
# Each refused case and what its diagnostic must name: the class-code type, or the missing class code.
foreach(case IN ITEMS "2;ClassCode" "3;ClassCode" "4;HasClassCode" "5;ClassCode" "6;HasClassCode")
  list(GET case 0 number)
  list(GET case 1 reason)
  compile_case(${number} result out)
  if(result EQUAL 0)
    message(FATAL_ERROR "case ${number}: a post of a code with no class compiled")
  endif()
  if(NOT out MATCHES "${reason}")
    message(FATAL_ERROR "case ${number}: refused, but not for want of a class (${reason}):\n${out}")
  endif()
endforeach()
message(STATUS "posts of codes with no class are refused; the post of a real class compiles")
