# Checks the include graph of src/ (cmake -DSOURCE_DIR=<repo>
# [-DLAYER_TABLE=<file>] -P ...):
# - every quoted include names its folder ("core/recordlist.h");
# - a folder includes only from itself and the folders below it, as the
#   table says (the libraries' USES in src/*/CMakeLists.txt follow it), and
#   the table itself has no cycle;
# - no modules (a header with its source) include each other, through any
#   number of steps;
# - every file but main.cpp keeps its names out of the global namespace
#   (quorvel, or adblock for the filter engine's core).
# Fails with every offence listed.
cmake_minimum_required(VERSION 3.25)

# The table of which folder may use which; a fixture tree brings its own.
if(NOT LAYER_TABLE)
  set(LAYER_TABLE ${CMAKE_CURRENT_LIST_DIR}/layer_table.cmake)
endif()
include(${LAYER_TABLE})

get_cmake_property(variables VARIABLES)
set(layer_table "")
foreach(variable IN LISTS variables)
  if(variable MATCHES "^below_")
    list(APPEND layer_table ${variable})
  endif()
endforeach()

set(src ${SOURCE_DIR}/src)
file(GLOB_RECURSE files RELATIVE ${src} ${src}/*.h ${src}/*.cpp)
list(SORT files)
set(problems "")
set(modules "")

foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" folder ${file})
  if(NOT DEFINED below_${folder})
    list(APPEND problems "${file}: folder ${folder} has no place in the layers")
    continue()
  endif()
  file(STRINGS ${src}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  string(REGEX REPLACE "\\.[^./]+$" "" module ${file})
  list(APPEND modules ${module})
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    if(NOT included MATCHES "^([^/]+)/")
      list(APPEND problems "${file}: includes \"${included}\" without its folder")
      continue()
    endif()
    set(to ${CMAKE_MATCH_1})
    string(REGEX REPLACE "\\.[^./]+$" "" included_module ${included})
    if(NOT included_module STREQUAL module)
      list(APPEND uses_${module} ${included_module})
    endif()
    if(NOT to STREQUAL folder AND NOT to IN_LIST below_${folder})
      list(APPEND problems "${file}: ${folder} may not include from ${to} (${included})")
    endif()
  endforeach()

  if(NOT file STREQUAL "app/main.cpp")
    if(folder STREQUAL "adblock")
      set(namespace adblock)
    else()
      set(namespace quorvel)
    endif()
    file(STRINGS ${src}/${file} opened REGEX "^namespace ${namespace} {")
    if(NOT opened)
      list(APPEND problems "${file}: nothing in namespace ${namespace}")
    endif()
  endif()
endforeach()

# Leaves <out> with the nodes of <nodes> that lie on a cycle or lead into
# one, through the edges listed in the variables <edges_prefix><node>.
# Kahn's method run backwards: a node whose edges all lead to nodes already
# taken off cannot be on a cycle, so it is taken off too, until nothing
# changes. What is left each has an edge to another node that is left.
function(nodes_on_cycles nodes edges_prefix out)
  set(left ${nodes})
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    set(kept "")
    foreach(node IN LISTS left)
      set(blocked FALSE)
      foreach(next IN LISTS ${edges_prefix}${node})
        if(next IN_LIST left)
          set(blocked TRUE)
          break()
        endif()
      endforeach()
      if(blocked)
        list(APPEND kept ${node})
      else()
        set(changed TRUE)
      endif()
    endforeach()
    set(left ${kept})
  endwhile()
  set(${out} ${left} PARENT_SCOPE)
endfunction()

# Walks from the first node of <left> along edges that stay in <left> until
# a node comes round again, and leaves that loop in <out> as "a -> b -> a".
function(one_cycle left edges_prefix out)
  list(GET left 0 node)
  set(path "")
  while(NOT node IN_LIST path)
    list(APPEND path ${node})
    foreach(next IN LISTS ${edges_prefix}${node})
      if(next IN_LIST left)
        set(node ${next})
        break()
      endif()
    endforeach()
  endwhile()
  list(FIND path ${node} start)
  list(SUBLIST path ${start} -1 loop)
  list(APPEND loop ${node})
  list(JOIN loop " -> " text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Reports every cycle, one at a time: after each one found, the edge that
# closes it is set aside so that the next search shows another.
function(report_cycles nodes edges_prefix what out)
  set(found "")
  foreach(node IN LISTS nodes)
    set(edges_${node} ${${edges_prefix}${node}})
  endforeach()
  nodes_on_cycles("${nodes}" edges_ left)
  while(left)
    one_cycle("${left}" edges_ loop)
    list(APPEND found "${what} include each other: ${loop}")
    string(REPLACE " -> " ";" steps "${loop}")
    list(LENGTH steps steps_count)
    math(EXPR last "${steps_count} - 2")
    list(GET steps ${last} from)
    list(GET steps -1 to)
    list(REMOVE_ITEM edges_${from} ${to})
    nodes_on_cycles("${left}" edges_ left)
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

list(REMOVE_DUPLICATES modules)
report_cycles("${modules}" uses_ "modules" module_cycles)
list(APPEND problems ${module_cycles})

set(folders "")
foreach(variable IN LISTS layer_table)
  string(REGEX REPLACE "^below_" "" folder ${variable})
  list(APPEND folders ${folder})
endforeach()
report_cycles("${folders}" below_ "folders" folder_cycles)
list(APPEND problems ${folder_cycles})

list(LENGTH files count)
if(problems)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "The layers of src/ are broken:\n  ${listed}")
endif()
message(STATUS "${count} files of src/ keep to their layers")
