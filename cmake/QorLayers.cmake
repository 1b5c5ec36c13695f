include("${CMAKE_CURRENT_LIST_DIR}/QorRecall.cmake")

# The layer table (cmake/layers.txt) read once for the build and for the layering check.
#
# qor_read_layers(<table>) sets, in the caller's scope:
#   QOR_LAYER_FOLDERS       every ranked folder, lowest first
#   QOR_SIM_FOLDERS         the folders of the [simulation] section
#   QOR_RANK_COUNT          the number of ranks; QOR_SIM_RANK_COUNT those of [simulation] (1..n)
#   QOR_RANK_<n>_FOLDERS    the folders of rank n
#   QOR_RANK_OF_<folder>    the rank of a listed folder
#   QOR_LAYER_ALLOWED       the [allow] pairs, "<file> <include>"
macro(qor_read_layers table)
  file(STRINGS "${table}" _qor_lines)
  set(_qor_section "")
  set(QOR_RANK_COUNT 0)
  set(QOR_SIM_RANK_COUNT 0)
  set(QOR_LAYER_FOLDERS "")
  set(QOR_SIM_FOLDERS "")
  set(QOR_LAYER_ALLOWED "")
  foreach(_qor_line IN LISTS _qor_lines)
    string(STRIP "${_qor_line}" _qor_line)
    if(_qor_line STREQUAL "" OR _qor_line MATCHES "^#")
      continue()
    elseif(_qor_line MATCHES "^\\[([a-z]+)\\]$")
      set(_qor_section "${CMAKE_MATCH_1}")
    elseif(_qor_section STREQUAL "allow")
      string(REGEX REPLACE "[ \t]+" ";" _qor_pair "${_qor_line}")
      list(JOIN _qor_pair " " _qor_pair)
      list(APPEND QOR_LAYER_ALLOWED "${_qor_pair}")
    elseif(_qor_section STREQUAL "simulation" OR _qor_section STREQUAL "above")
      math(EXPR QOR_RANK_COUNT "${QOR_RANK_COUNT} + 1")
      if(_qor_section STREQUAL "simulation")
        set(QOR_SIM_RANK_COUNT ${QOR_RANK_COUNT})
      endif()
      string(REGEX REPLACE "[ \t]+" ";" _qor_row "${_qor_line}")
      set(QOR_RANK_${QOR_RANK_COUNT}_FOLDERS ${_qor_row})
      foreach(_qor_folder IN LISTS _qor_row)
        list(APPEND QOR_LAYER_FOLDERS "${_qor_folder}")
        set(QOR_RANK_OF_${_qor_folder} ${QOR_RANK_COUNT})
        if(_qor_section STREQUAL "simulation")
          list(APPEND QOR_SIM_FOLDERS "${_qor_folder}")
        endif()
      endforeach()
    else()
      message(FATAL_ERROR "layering: '${_qor_line}' in ${table} stands in no section")
    endif()
  endforeach()
endmacro()

# qor_owning_folder(<path> <out>): the listed folder that holds a path (the longest match), or "".
# The layering and batching walks ask it of every include of every source, so each path's answer is kept.
function(qor_owning_folder path out)
  qor_recall("QOR_OWNER_OF_${path}" ${out})
  # The folders holding the path, the innermost first: the first listed one is the longest match.
  set(best "")
  set(folder "${path}")
  string(FIND "${folder}" "/" at REVERSE)
  while(at GREATER 0)
    string(SUBSTRING "${folder}" 0 ${at} folder)
    if(DEFINED QOR_RANK_OF_${folder})
      set(best "${folder}")
      break()
    endif()
    string(FIND "${folder}" "/" at REVERSE)
  endwhile()
  set_property(GLOBAL PROPERTY "QOR_OWNER_OF_${path}" "${best}")
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# qor_rank_files(<out> <root> <rank> <pattern>): the files matching pattern under root/<folder> for
# every folder of the rank, less those a longer listed folder of another rank holds; sorted.
function(qor_rank_files out root rank pattern)
  set(files)
  foreach(folder IN LISTS QOR_RANK_${rank}_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE "${root}" "${root}/${folder}/${pattern}")
    # A program's main.cpp is its executable's own source, never part of a rank's library.
    list(FILTER found EXCLUDE REGEX "(^|/)main\\.cpp$")
    foreach(file IN LISTS found)
      qor_owning_folder("${file}" home)
      if(QOR_RANK_OF_${home} EQUAL rank)
        list(APPEND files "${root}/${file}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# qor_rank_name(<rank> <out>): the name a rank's library and test support carry: the last part of its
# first folder (core/objects -> objects). "sim" would read as the whole simulation (qorsim), so the
# rank of sim/, the game driver's, is "simdriver".
function(qor_rank_name rank out)
  list(GET QOR_RANK_${rank}_FOLDERS 0 first)
  get_filename_component(name "${first}" NAME)
  if(name STREQUAL "sim")
    set(name simdriver)
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# qor_rank_libraries(SRC <folder> [FROM <m>] [RANKS <n>] [LIST <property>]): one library per rank m..n
# (1 and the last rank by default) that has sources under SRC, named qor<rank name>, static unless
# QOR_SHARED_LIBS is on, each
# linking the library of the nearest rank below that has one, so each sees exactly the ranks below it.
# A rank without sources gets no library until a folder of it gets one. Sets the global properties
# QOR_RANK_<n>_LIBRARY (the library a user of rank n links: its own, else the nearest below; empty when
# none) and <property> (QOR_RANK_LIBRARIES by default), the libraries made.
function(qor_rank_libraries)
  cmake_parse_arguments(ARG "" "SRC;FROM;RANKS;LIST" "" ${ARGN})
  if(NOT ARG_RANKS)
    set(ARG_RANKS ${QOR_RANK_COUNT})
  endif()
  if(NOT ARG_FROM)
    set(ARG_FROM 1)
  endif()
  if(NOT ARG_LIST)
    set(ARG_LIST QOR_RANK_LIBRARIES)
  endif()
  set(below "")
  if(ARG_FROM GREATER 1)
    math(EXPR under "${ARG_FROM} - 1")
    get_property(below GLOBAL PROPERTY QOR_RANK_${under}_LIBRARY)
  endif()
  set(libraries "")
  if(ARG_FROM GREATER ARG_RANKS)
    set_property(GLOBAL PROPERTY ${ARG_LIST} "")
    return()
  endif()
  foreach(rank RANGE ${ARG_FROM} ${ARG_RANKS})
    qor_rank_files(sources "${ARG_SRC}" ${rank} "*.cpp")
    if(sources)
      qor_rank_name(${rank} name)
      set(lib "qor${name}")
      if(QOR_SHARED_LIBS)
        add_library(${lib} SHARED ${sources})
        # A library's calls to its own functions, the inline copies it compiled at -Og among them, stay in
        # it: a program's unoptimised copy of the same inline function would otherwise take them over.
        target_link_options(${lib} PRIVATE LINKER:-Bsymbolic-functions)
        # Every program loads the libraries as it starts, never later, so their thread-local variables
        # (the current campaign's among them) sit in its static block: reached without a call through
        # __tls_get_addr, which the sanitizer runtime intercepts, a sixth of a test's time. Nothing interposes
        # on the libraries' own functions and no program compares the addresses of their inline ones, so
        # those are reached directly: through the symbol tables, a long campaign took 5-9% longer than
        # with static libraries.
        target_compile_options(${lib} PRIVATE -ftls-model=initial-exec -fno-semantic-interposition
                                              -fvisibility-inlines-hidden)
        # A library resolves every name it uses in itself or in the libraries it links, so a program that
        # links one layer gets all it needs (QOR_NO_UNDEFINED_LINK says where the linker can tell).
        if(QOR_NO_UNDEFINED_LINK)
          target_link_options(${lib} PRIVATE LINKER:--no-undefined)
        endif()
      else()
        add_library(${lib} STATIC ${sources})
      endif()
      target_include_directories(${lib} PUBLIC "${ARG_SRC}")
      if(below)
        target_link_libraries(${lib} PUBLIC ${below})
      endif()
      set_property(TARGET ${lib} PROPERTY QOR_RANK ${rank})
      list(APPEND libraries ${lib})
      set(below ${lib})
    endif()
    set_property(GLOBAL PROPERTY QOR_RANK_${rank}_LIBRARY "${below}")
  endforeach()
  set_property(GLOBAL PROPERTY ${ARG_LIST} "${libraries}")
endfunction()

# qor_rank_library(<rank> <out>): the library a user of the rank links (see qor_rank_libraries).
function(qor_rank_library rank out)
  get_property(lib GLOBAL PROPERTY QOR_RANK_${rank}_LIBRARY)
  set(${out} "${lib}" PARENT_SCOPE)
endfunction()

# qor_close_library(<lib>): a program of the whole library (every object, not only those
# something calls) linked with the libraries below it alone, so that a call to what only a higher rank
# defines is an undefined reference at build time even where no test reaches it. A shared library is
# whole already, and the linker refuses a program whose shared libraries leave a name undefined; this
# program links again whenever one of them changes, which the other programs need not.
function(qor_close_library lib)
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/${lib}_closed.cpp")
  file(CONFIGURE OUTPUT "${stub}" CONTENT "// Written by qor_close_library.\nint main() { return 0; }\n")
  add_executable(${lib}_closed "${stub}")
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    target_link_libraries(${lib}_closed PRIVATE ${lib})
    target_link_options(${lib}_closed PRIVATE LINKER:--no-allow-shlib-undefined)
    set_property(TARGET ${lib}_closed PROPERTY LINK_DEPENDS_NO_SHARED OFF)
  else()
    target_link_libraries(${lib}_closed PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endif()
endfunction()

# qor_reach(<file> <rank-out> <headers-out> ROOT <folder>): what the file reaches through its "..."
# includes, followed to their ends: the highest rank of a ranked folder it includes (1 when none) and
# the headers under ROOT it includes. The headers each header reaches are kept for the configure run
# (qor_kept_closure): the test programs' sources share most of theirs.
function(qor_reach file out_rank out_headers)
  cmake_parse_arguments(ARG "" "ROOT" "" ${ARGN})
  set(QOR_REACH_ROOT "${ARG_ROOT}")
  qor_kept_closure("${file}" qor_reach_followed "qor_reach_${ARG_ROOT}" headers)
  list(REMOVE_ITEM headers "${file}")
  qor_direct_reach("${file}" "${ARG_ROOT}" rank followed)
  foreach(header IN LISTS headers)
    get_property(header_rank GLOBAL PROPERTY "QOR_DIRECT_RANK_${ARG_ROOT}:${header}")
    if(header_rank GREATER rank)
      set(rank ${header_rank})
    endif()
  endforeach()
  set(${out_rank} ${rank} PARENT_SCOPE)
  set(${out_headers} ${headers} PARENT_SCOPE)
endfunction()

# qor_reach_followed(<file> <out>): the headers under QOR_REACH_ROOT that the file includes.
function(qor_reach_followed file out)
  qor_direct_reach("${file}" "${QOR_REACH_ROOT}" rank followed)
  set(${out} "${followed}" PARENT_SCOPE)
endfunction()

# qor_direct_reach(<file> <root> <rank-out> <followed-out>): the highest rank of a ranked folder the file
# names in its own "..." includes (1 when none), and the headers under <root> among them.
function(qor_direct_reach file root out_rank out_followed)
  get_property(known GLOBAL PROPERTY "QOR_DIRECT_RANK_${root}:${file}" SET)
  if(known)
    get_property(rank GLOBAL PROPERTY "QOR_DIRECT_RANK_${root}:${file}")
    get_property(followed GLOBAL PROPERTY "QOR_DIRECT_FOLLOWED_${root}:${file}")
  else()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    set(rank 1)
    set(followed "")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "\"([^\"]+)\"")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      # A header under the root (the test support, a test folder's own fixture) is followed too, and one
      # of a tree whose headers any other may include (the installation's library under tools/).
      if(EXISTS "${root}/${target}")
        list(APPEND followed "${root}/${target}")
      else()
        get_property(shared GLOBAL PROPERTY QOR_SHARED_HEADER_ROOTS)
        foreach(other_root IN LISTS shared)
          if(EXISTS "${other_root}/${target}")
            list(APPEND followed "${other_root}/${target}")
            break()
          endif()
        endforeach()
      endif()
      qor_owning_folder("${target}" there)
      if(there AND QOR_RANK_OF_${there} GREATER rank)
        set(rank ${QOR_RANK_OF_${there}})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES followed)
    set_property(GLOBAL PROPERTY "QOR_DIRECT_RANK_${root}:${file}" ${rank})
    set_property(GLOBAL PROPERTY "QOR_DIRECT_FOLLOWED_${root}:${file}" "${followed}")
  endif()
  set(${out_rank} ${rank} PARENT_SCOPE)
  set(${out_followed} "${followed}" PARENT_SCOPE)
endfunction()

# qor_support_ranks(<sources> ROOT <folder>): the rank of each support source, as the global property
# QOR_LINK_RANK_<source>: the highest rank it includes, or that of a support source defining a header
# it includes (the source of the same name beside it), among these sources or those ranked by an earlier
# call (the installation's library), so a source never needs a higher one.
function(qor_support_ranks)
  cmake_parse_arguments(ARG "" "ROOT" "" ${ARGN})
  set(sources ${ARG_UNPARSED_ARGUMENTS})
  foreach(src IN LISTS sources)
    qor_reach("${src}" rank headers ROOT "${ARG_ROOT}")
    set(rank_${src} ${rank})
    set(uses_${src} "")
    foreach(header IN LISTS headers)
      string(REGEX REPLACE "\\.h$" ".cpp" other "${header}")
      if(other STREQUAL src)
        continue()
      elseif(other IN_LIST sources)
        list(APPEND uses_${src} "${other}")
      else()
        get_property(other_rank GLOBAL PROPERTY "QOR_LINK_RANK_${other}")
        if(other_rank AND other_rank GREATER rank_${src})
          set(rank_${src} ${other_rank})
        endif()
      endif()
    endforeach()
  endforeach()
  # Each source takes the rank of the sources it uses, until nothing rises.
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(src IN LISTS sources)
      foreach(other IN LISTS uses_${src})
        if(rank_${other} GREATER rank_${src})
          set(rank_${src} ${rank_${other}})
          set(changed TRUE)
        endif()
      endforeach()
    endforeach()
  endwhile()
  foreach(src IN LISTS sources)
    set_property(GLOBAL PROPERTY "QOR_LINK_RANK_${src}" ${rank_${src}})
  endforeach()
endfunction()

# qor_link_rank(<file> <out> ROOT <folder>): the rank a file needs to link: the highest it includes, or
# that of a support source (see qor_support_ranks) defining a header it includes.
function(qor_link_rank file out)
  cmake_parse_arguments(ARG "" "ROOT" "" ${ARGN})
  qor_reach("${file}" rank headers ROOT "${ARG_ROOT}")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" other "${header}")
    get_property(other_rank GLOBAL PROPERTY "QOR_LINK_RANK_${other}")
    if(other_rank AND other_rank GREATER rank)
      set(rank ${other_rank})
    endif()
  endforeach()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# qor_part_libraries(<prefix> <name> ROOT <folder> SOURCES <sources>... [LINK <libs>...] [LINK_RANKED <name>]):
# the sources of a tree outside src/ that builds on the program's folders (the test support, the
# installation's library) split by rank: each source joins the static library <prefix>_<rank name> of the
# highest rank it needs (qor_support_ranks), which links the part below it, its own rank's program library,
# LINK, and the library a user of its rank links of the parts named LINK_RANKED (made by an earlier call).
# Sets the global properties QOR_RANK_<n>_<name> (the part a user of rank n links: its own, else the nearest
# below; empty when none) and QOR_<name>_LIBRARIES (the parts made, lowest first).
function(qor_part_libraries prefix name)
  cmake_parse_arguments(ARG "" "ROOT;LINK_RANKED" "SOURCES;LINK" ${ARGN})
  qor_support_ranks(${ARG_SOURCES} ROOT "${ARG_ROOT}")
  foreach(src IN LISTS ARG_SOURCES)
    get_property(rank GLOBAL PROPERTY "QOR_LINK_RANK_${src}")
    list(APPEND sources_${rank} "${src}")
  endforeach()
  set(below "")
  set(made "")
  foreach(rank RANGE 1 ${QOR_RANK_COUNT})
    if(sources_${rank})
      qor_rank_name(${rank} rank_name)
      set(lib "${prefix}_${rank_name}")
      qor_rank_library(${rank} program_lib)
      set(ranked "")
      if(ARG_LINK_RANKED)
        get_property(ranked GLOBAL PROPERTY QOR_RANK_${rank}_${ARG_LINK_RANKED})
      endif()
      add_library(${lib} STATIC ${sources_${rank}})
      target_include_directories(${lib} PUBLIC "${ARG_ROOT}")
      target_link_libraries(${lib} PUBLIC ${below} ${program_lib} ${ranked} ${ARG_LINK})
      list(APPEND made ${lib})
      set(below ${lib})
    endif()
    set_property(GLOBAL PROPERTY QOR_RANK_${rank}_${name} "${below}")
  endforeach()
  set_property(GLOBAL PROPERTY QOR_${name}_LIBRARIES "${made}")
endfunction()
