# Runs the header image's choice on three small sources at a time and checks which of their headers it
# puts in the image: those two of them include, unless a source that does not include one defines a
# file-local name that it, or a header under it, declares where code would find the one for the other.
#   -DCHECK_DIR=<folder of QorImage.cmake> -DWORK=<scratch folder>
include("${CHECK_DIR}/QorImage.cmake")
file(REMOVE_RECURSE "${WORK}")
set(failures "")

set(QOR_UNITY_INCLUDE_DIRS "${WORK}/include")
file(WRITE "${WORK}/include/lib/helper.h" "#pragma once\nnamespace qor {\nint Helper()\;\n}  // namespace qor\n")
file(WRITE "${WORK}/include/lib/outer.h" "#pragma once\n#include \"lib/helper.h\"\n")
file(WRITE "${WORK}/include/lib/plain.h" "#pragma once\nnamespace qor {\nint Plain()\;\n}  // namespace qor\n")

# Each case: a title, the headers expected in the image ("-" for none), and three sources apart by " ~ "
# ("|" stands for a line break, "@" for a semicolon).
set(helper "#include \"lib/helper.h\"")
set(local_helper "namespace qor {|namespace {|int Helper() { return 2@ }|}  // namespace|}  // namespace qor")
set(cases
  "a header two sources include|lib/helper.h|${helper} ~ ${helper} ~ int Other()@"
  "a header one source includes|-|${helper} ~ #include \"lib/plain.h\" ~ int Other()@"
  "a header declaring another source's file-local name|-|${helper} ~ ${helper} ~ ${local_helper}"
  "the same through a header that header includes|-|#include \"lib/outer.h\" ~ #include \"lib/outer.h\" ~ ${local_helper}"
  "a file-local name of a source that sees the header already|lib/helper.h|${helper} ~ ${helper} ~ #include \"lib/outer.h\"|namespace qor::test {|namespace {|int Helper() { return 2@ }|}  // namespace|}  // namespace qor::test"
  "a file-local name in a namespace the header's name is not in|lib/helper.h|${helper} ~ ${helper} ~ namespace other {|namespace {|int Helper() { return 2@ }|}  // namespace|}  // namespace other"
  "the same name in a source with a using-directive|-|${helper} ~ ${helper} ~ using namespace other@|namespace other {|namespace {|int Helper() { return 2@ }|}  // namespace|}  // namespace other"
  "only the clashing header of two left out|lib/plain.h|${helper}|#include \"lib/plain.h\" ~ ${helper}|#include \"lib/plain.h\" ~ ${local_helper}"
  "the includes after a macro a source defines|-|#define QOR_WIDE 1|${helper} ~ ${helper} ~ int Other()@"
)
foreach(case IN LISTS cases)
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|(.*) ~ (.*) ~ (.*)$" parsed "${case}")
  set(title "${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_2}")
  set(texts "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}" "${CMAKE_MATCH_5}")
  string(MAKE_C_IDENTIFIER "${title}" stem)
  set(sources)
  set(index 0)
  foreach(text IN LISTS texts)
    string(REPLACE "|" "\n" text "${text}")
    string(REPLACE "@" ";" text "${text}")
    file(WRITE "${WORK}/${stem}/source_${index}.cpp" "${text}\n")
    list(APPEND sources "${WORK}/${stem}/source_${index}.cpp")
    math(EXPR index "${index} + 1")
  endforeach()
  qor_image_headers(chosen SHARED_BY 2 SOURCES ${sources})
  if(NOT chosen)
    set(chosen "-")
  endif()
  if(NOT chosen STREQUAL expected)
    string(APPEND failures "${title}: ${chosen}, expected ${expected}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "header image:\n${failures}")
endif()
message(STATUS "the header image holds only headers no source finds a name of its own in")
