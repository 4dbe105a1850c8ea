# Every program and shared object of the build, in the build tree and installed, names only folders
# that do not depend on where it is run: absolute ones, or ones relative to its own folder ($ORIGIN).
# An empty entry makes the loader search the working folder, a relative one a folder below it, so a
# library planted there would run as whoever runs the program.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DREADELF=readelf -P RunPaths.cmake
cmake_policy(VERSION 3.25)  # GLOB_RECURSE does not follow links to folders
foreach(var BUILD_DIR WORK_DIR READELF)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing ${BUILD_DIR} failed (${status}):\n${out}")
endif()

# The entries of one file's RPATH and RUNPATH that are empty or relative, as "RUNPATH [a:b]: why".
function(unsafe_entries file result)
  execute_process(COMMAND ${READELF} -d ${file} RESULT_VARIABLE status OUTPUT_VARIABLE dynamic ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    set(${result} "readelf failed: ${err}" PARENT_SCOPE)
    return()
  endif()
  set(found)
  string(REGEX MATCHALL "Library (rpath|runpath): \\[[^]\n]*\\]" paths "${dynamic}")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE "^Library ([a-z]+): \\[(.*)\\]$" "\\1" kind "${path}")
    string(REGEX REPLACE "^Library ([a-z]+): \\[(.*)\\]$" "\\2" value "${path}")
    string(TOUPPER ${kind} kind)
    string(REPLACE ":" ";" entries "${value}")
    set(reasons)
    foreach(entry IN LISTS entries)
      if(entry STREQUAL "")
        list(APPEND reasons "an empty entry (the working folder)")
      elseif(NOT entry MATCHES "^/" AND NOT entry MATCHES "^\\$(ORIGIN|{ORIGIN})(/|$)")
        list(APPEND reasons "'${entry}' (below the working folder)")
      endif()
    endforeach()
    if(reasons)
      list(JOIN reasons ", " reasons)
      list(APPEND found "${kind} [${value}]: ${reasons}")
    endif()
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

set(checked 0)
set(faults)
# The build tree's programs and libraries are in bin/ and lib/; the rest of it holds other tests' work
# folders, whose files come and go while this runs.
foreach(root ${BUILD_DIR}/bin ${BUILD_DIR}/lib ${prefix})
  # Links are not followed: the build tree mirrors the installed library folder as a link to its own.
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${root}/*)
  foreach(file IN LISTS files)
    if(IS_SYMLINK ${file} OR file MATCHES "/CMakeFiles/"
       OR file MATCHES "\\.(o|a|cmake|txt|json|ninja)$")
      continue()
    endif()
    # ELF programs and shared objects: the magic number, then e_type 2 (executable) or 3 (shared).
    file(READ ${file} header LIMIT 18 HEX)
    if(NOT header MATCHES "^7f454c46" OR NOT header MATCHES "(0200|0300)$")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    unsafe_entries(${file} entries)
    foreach(entry IN LISTS entries)
      list(APPEND faults "${file}: ${entry}")
    endforeach()
  endforeach()
endforeach()

if(checked LESS 5)
  message(FATAL_ERROR "only ${checked} programs and shared objects found under ${BUILD_DIR} and ${prefix}")
endif()
if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "${count} run paths would search a folder that depends on where the program is run:\n  ${faults}")
endif()
message(STATUS "${checked} programs and shared objects: every run path absolute or relative to its own folder")
