# Keeps every #include inside its own library. A library's private headers are reached only through
# the include directories its CMakeLists gives, so a path that climbs (a `..` step), names a `src`
# folder (another library's private part, seen from an include directory above it) or is absolute
# picks a door the build means to keep shut.
#
# Included, it gives gleanery_check_includes(FOLDERS folder...), which makes every build check the
# sources of those folders of the tree. Run as a script, it is the check itself:
#   cmake -DROOT=<tree> -DFOLDERS=<folder>[,<folder>...] -P IncludeCheck.cmake
# prints one line per climbing #include (file:line: what it is) and fails when there is any.

set(GLEANERY_INCLUDE_CHECK_PATTERNS *.h *.hh *.hpp *.c *.cc *.cpp *.cxx *.inc)
set(GLEANERY_INCLUDE_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# The sources below root/folder for each folder, as paths relative to root.
function(gleanery_include_check_sources root folders out)
  set(globs)
  foreach(folder IN LISTS folders)
    foreach(pattern IN LISTS GLEANERY_INCLUDE_CHECK_PATTERNS)
      list(APPEND globs ${root}/${folder}/${pattern})
    endforeach()
  endforeach()
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${root} ${ARGN} ${globs})
  list(SORT sources)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  function(gleanery_check_includes)
    cmake_parse_arguments(C "" "" "FOLDERS" ${ARGN})
    # New and removed sources configure again, so the check always sees the whole tree.
    gleanery_include_check_sources(${CMAKE_SOURCE_DIR} "${C_FOLDERS}" sources CONFIGURE_DEPENDS)
    list(TRANSFORM sources PREPEND ${CMAKE_SOURCE_DIR}/)
    list(JOIN C_FOLDERS "," folders)
    set(stamp ${CMAKE_BINARY_DIR}/include-check.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DFOLDERS=${folders} -P ${GLEANERY_INCLUDE_CHECK_SCRIPT}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${sources} ${GLEANERY_INCLUDE_CHECK_SCRIPT}
      COMMENT "Checking that no #include climbs out of its library"
      VERBATIM)
    add_custom_target(IncludeCheck ALL DEPENDS ${stamp})
  endfunction()
  return()
endif()

if(NOT DEFINED ROOT OR NOT DEFINED FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<tree> -DFOLDERS=<folder>[,<folder>...] -P IncludeCheck.cmake")
endif()
string(REPLACE "," ";" folders "${FOLDERS}")
gleanery_include_check_sources(${ROOT} "${folders}" sources)

set(directive "^[ \t]*#[ \t]*include(_next)?[ \t]*[<\"]([^>\"]*)[>\"]")
set(offences 0)
foreach(source IN LISTS sources)
  file(STRINGS ${ROOT}/${source} lines ENCODING UTF-8 REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "${directive}")
      continue()
    endif()
    set(path "${CMAKE_MATCH_2}")
    if(path MATCHES "(^|/)\\.\\.(/|$)")
      set(why "a .. step climbs out of the library")
    elseif(path MATCHES "(^|/)src/")
      set(why "a src folder is a library's private part")
    elseif(path MATCHES "^/")
      set(why "an absolute path reaches anywhere")
    else()
      continue()
    endif()
    # The line number, for editors: newlines before the first place the line stands.
    file(READ ${ROOT}/${source} text)
    string(FIND "${text}" "${line}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks number)
    math(EXPR number "${number} + 1")
    string(STRIP "${line}" shown)
    message(NOTICE "${source}:${number}: ${shown}: ${why}")
    math(EXPR offences "${offences} + 1")
  endforeach()
endforeach()
if(offences GREATER 0)
  message(FATAL_ERROR "${offences} #include path(s) climb out of their library; include a library's "
                      "headers as <Library/Header.h>, through the include directories its target gives")
endif()
