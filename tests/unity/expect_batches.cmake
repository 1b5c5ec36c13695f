# Runs the unity batch planner on pairs of small sources and checks which pairs it lets share a batch:
# two sources that define one name at file scope never do; what they may both declare without a
# clash (the same using-declaration, forward declarations, member definitions) does not keep them
# apart; nor does a file-local name meet a name declared by the other's headers where code would find
# the one for the other. Then the batch size bound, a new source that clashes with one already
# placed, and plans kept between configure runs.
#   -DCHECK_DIR=<folder of QorUnity.cmake> -DWORK=<scratch folder>
include("${CHECK_DIR}/QorUnity.cmake")
file(REMOVE_RECURSE "${WORK}")
set(QOR_UNITY_BATCH 8)
set(failures "")

# Headers the sources below include, found in the folder the planner is given.
set(QOR_UNITY_INCLUDE_DIRS "${WORK}/include")
file(WRITE "${WORK}/include/lib/helper.h" "#pragma once\nnamespace qor {\nint Helper()@\n}  // namespace qor\n")
file(WRITE "${WORK}/include/lib/outer.h" "#pragma once\n#include \"lib/helper.h\"\n")
file(WRITE "${WORK}/include/lib/inner.h" "#pragma once\nnamespace qor::test {\nint Helper()@\n}  // namespace qor::test\n")
file(WRITE "${WORK}/include/lib/forward.h"
     "#pragma once\nnamespace qor {\nnamespace os {\nstruct Tag@\n}\n\nint Helper()@\n}  // namespace qor\n")
file(WRITE "${WORK}/include/lib/macro.h" "#pragma once\n#define Helper() 3\n")
file(GLOB headers "${WORK}/include/lib/*.h")
foreach(header IN LISTS headers)
  file(READ "${header}" text)
  string(REPLACE "@" ";" text "${text}")
  file(WRITE "${header}" "${text}")
endforeach()

# Each case: a title, whether the two sources may share a batch, and the two sources, apart by " ~ "
# ("|" stands for a line break, "@" for a semicolon).
set(cases
  "anonymous functions of one name|apart|namespace {|int Helper(int value) { return value@ }|}  // namespace ~ namespace {|int Helper(long value) { return 2@ }|}  // namespace"
  "file-local functions of different names|together|namespace {|int Helper() { return 1@ }|} ~ namespace {|int Other() { return 2@ }|}"
  "one default constant in both|apart|namespace {|const NotifyContext kCtx@|} ~ namespace {|const NotifyContext kCtx@|}"
  "constants of a template type|apart|constexpr std::array<int, 2> kTable[2] = {1, 2}@ ~ constexpr std::array<int, 2> kTable[2] = {3, 4}@"
  "static functions|apart|static bool Ready(const Thing& thing) { ~ static void Ready() {"
  "variables of one name, a comment after one|apart|std::vector<int> g_posted@  // (index, code) ~ std::vector<Posted> g_posted@"
  "a declaration over two lines|apart|std::vector<int> Listed(int first,|                        int second) { ~ int Listed() {"
  "types of one name|apart|struct Fixture { ~ class Fixture : public ::testing::Test {"
  "enum classes of one name|apart|enum class Kind : int { kA }@ ~ enum class Kind { kB }@"
  "type aliases of one name|apart|using Bytes = std::vector<uint8_t>@ ~ using Bytes = std::string@"
  "macros of one name|apart|#define QOR_CASE(x) x ~ #define QOR_CASE(x) (x)"
  "gmock matchers of one name|apart|MATCHER_P(HasKey, key, \"\") { ~ MATCHER(HasKey, \"\") {"
  "a definition and a using-declaration of one name|apart|using test::Thing@ ~ struct Thing {"
  "the same using-declaration|together|using test::ForcesFixture@ ~ using test::ForcesFixture@"
  "using-declarations of one name from two places|apart|using test::Thing@ ~ using other::Thing@"
  "the same namespace alias|together|namespace forces = test::forces@ ~ namespace forces = test::forces@"
  "forward declarations|together|class Campaign@ ~ class Campaign@"
  "member definitions|together|int32_t Side::Count() const {|Side::Side() { ~ struct Side::SavedParts {|int32_t Side::Count(int32_t kind) const {"
  "different using-directives|apart|using namespace system_rules@ ~ int Other() { return 2@ }"
  "the same using-directive|together|using namespace system_rules@ ~ using namespace system_rules@"
  "test cases of one suite|together|TEST(SideTest, Counts) { ~ TEST_F(SideTest, Counts2) {|INSTANTIATE_TEST_SUITE_P(All, SideTest, ::testing::Values(1))@"
  "a file-local name the other's header declares|apart|#include \"lib/helper.h\"|namespace qor {|int Use() { return Helper()@ }|}  // namespace qor ~ namespace qor {|namespace {|int Helper() { return 2@ }|}  // namespace|}  // namespace qor"
  "the same through a header that header includes|apart|#include \"lib/outer.h\"|int Use()@ ~ namespace qor {|namespace {|int Helper() { return 2@ }|}  // namespace|}  // namespace qor"
  "a local name within the header name's namespace|apart|#include \"lib/helper.h\" ~ namespace qor::test {|namespace {|int Helper() { return 2@ }|}  // namespace|}  // namespace qor::test"
  "a header name within the local name's namespace|together|#include \"lib/inner.h\" ~ namespace qor {|namespace {|int Helper() { return 2@ }|}  // namespace|}  // namespace qor"
  "a header name after a namespace of forward declarations|apart|#include \"lib/forward.h\" ~ namespace qor {|static int Helper() { return 2@ }|}  // namespace qor"
  "a header macro of the local name|apart|#include \"lib/macro.h\" ~ namespace other {|int Helper() { return 2@ }|}  // namespace other"
  "the definition of what its own header declares|together|#include \"lib/helper.h\"|namespace qor {|int Helper() { return 1@ }|}  // namespace qor ~ #include \"lib/helper.h\"|namespace qor {|int Use() { return Helper()@ }|}  // namespace qor"
  "a header found nowhere|together|#include \"lib/missing.h\" ~ namespace qor {|namespace {|int Helper() { return 2@ }|}  // namespace|}  // namespace qor"
)
foreach(case IN LISTS cases)
  string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|(.*) ~ (.*)$" parsed "${case}")
  set(title "${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_2}")
  set(first_text "${CMAKE_MATCH_3}")
  set(second_text "${CMAKE_MATCH_4}")
  foreach(text IN ITEMS first_text second_text)
    string(REPLACE "|" "\n" ${text} "${${text}}")
    string(REPLACE "@" ";" ${text} "${${text}}")
  endforeach()
  string(MAKE_C_IDENTIFIER "${title}" stem)
  file(WRITE "${WORK}/${stem}_a.cpp" "${first_text}\n")
  file(WRITE "${WORK}/${stem}_b.cpp" "${second_text}\n")
  qor_plan_batches(plan SOURCES "${WORK}/${stem}_a.cpp" "${WORK}/${stem}_b.cpp")
  if(plan STREQUAL "0;0")
    set(got together)
  else()
    set(got apart)
  endif()
  if(NOT got STREQUAL expected)
    string(APPEND failures "${title}: ${got}, expected ${expected} (batches ${plan})\n")
  endif()
endforeach()

# At most QOR_UNITY_BATCH sources a batch, and a clashing source goes to the first batch it fits.
set(QOR_UNITY_BATCH 2)
file(WRITE "${WORK}/bound_a.cpp" "int One() { return 1; }\n")
file(WRITE "${WORK}/bound_b.cpp" "int Two() { return 2; }\n")
file(WRITE "${WORK}/bound_c.cpp" "int Three() { return 3; }\n")
file(WRITE "${WORK}/bound_d.cpp" "int One(int) { return 4; }\n")
file(WRITE "${WORK}/bound_e.cpp" "int Five() { return 5; }\n")
qor_plan_batches(plan SOURCES "${WORK}/bound_a.cpp" "${WORK}/bound_b.cpp" "${WORK}/bound_c.cpp"
                 "${WORK}/bound_d.cpp" "${WORK}/bound_e.cpp")
if(NOT plan STREQUAL "0;0;1;1;2")
  string(APPEND failures "batch bound: batches ${plan}, expected 0;0;1;1;2\n")
endif()
# A name the batch renames for each source (a fuzz entry point) does not keep sources apart.
qor_plan_batches(plan RENAMED One SOURCES "${WORK}/bound_a.cpp" "${WORK}/bound_d.cpp")
if(NOT plan STREQUAL "0;0")
  string(APPEND failures "renamed name: batches ${plan}, expected 0;0\n")
endif()

# A kept plan: the next configure (a process of its own, as each is) reads it instead of working it out, and
# a change to the text of a header a source includes works the plan out again.
file(WRITE "${WORK}/kept/lib/kept.h" "#pragma once\n")
file(WRITE "${WORK}/kept/kept_a.cpp" "#include \"lib/kept.h\"\n#include \"lib/later.h\"\nint Use()\;\n")
file(WRITE "${WORK}/kept/kept_b.cpp" "namespace qor {\nnamespace {\nint Helper() { return 2\; }\n}  // namespace\n}  // namespace qor\n")
file(WRITE "${WORK}/kept/configure.cmake" "
include([[${CHECK_DIR}/QorUnity.cmake]])
set(PROJECT_SOURCE_DIR [[${WORK}/kept]])
set(QOR_UNITY_INCLUDE_DIRS [[${WORK}/kept]])
set(QOR_UNITY_PLAN_CACHE [[${WORK}/kept/plans]])
set(QOR_UNITY_BATCH 8)
qor_plan_batches(plan SOURCES [[${WORK}/kept/kept_a.cpp]] [[${WORK}/kept/kept_b.cpp]])
message(\"plan \${plan}\")
")
function(configure_kept out)
  execute_process(COMMAND "${CMAKE_COMMAND}" -P "${WORK}/kept/configure.cmake" OUTPUT_VARIABLE said ERROR_VARIABLE said)
  string(STRIP "${said}" said)
  set(${out} "${said}" PARENT_SCOPE)
endfunction()
configure_kept(first)
file(GLOB kept "${WORK}/kept/plans/*")
list(LENGTH kept count)
if(NOT first STREQUAL "plan 0;0" OR NOT count EQUAL 1)
  string(APPEND failures "kept plan: first configure said \"${first}\" and kept ${count} plans, expected 0;0 and one\n")
else()
  # The kept plan, changed by hand: the next configure says the changed one, so it read it.
  file(READ "${kept}" text)
  string(REGEX REPLACE "^batches[^\n]*" "batches 7 7" text "${text}")
  file(WRITE "${kept}" "${text}")
  configure_kept(again)
  if(NOT again STREQUAL "plan 7;7")
    string(APPEND failures "kept plan: the next configure said \"${again}\", expected the kept 7;7\n")
  endif()
  file(WRITE "${WORK}/kept/lib/kept.h" "#pragma once\nnamespace qor {\nint Helper()\;\n}  // namespace qor\n")
  configure_kept(changed)
  if(NOT changed STREQUAL "plan 0;1")
    string(APPEND failures "kept plan: after its header changed a configure said \"${changed}\", expected 0;1\n")
  endif()
  # A header made where an include was looked for and not found works the plan out again too.
  file(WRITE "${WORK}/kept/lib/kept.h" "#pragma once\n")
  configure_kept(unchanged)
  file(WRITE "${WORK}/kept/lib/later.h" "#pragma once\nnamespace qor {\nint Helper()\;\n}  // namespace qor\n")
  configure_kept(found)
  if(NOT unchanged STREQUAL "plan 0;0" OR NOT found STREQUAL "plan 0;1")
    string(APPEND failures "kept plan: with the header back a configure said \"${unchanged}\", expected 0;0, and "
                           "with a header made where one was missing \"${found}\", expected 0;1\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "unity batches:\n${failures}")
endif()
message(STATUS "unity batches keep every clashing pair apart")
