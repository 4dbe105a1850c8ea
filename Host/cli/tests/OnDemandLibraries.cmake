# The libraries that the shared objects loaded on demand are there for (libheif, LibRaw, SQLite,
# MariaDB Connector/C: their GLEANERY_ON_DEMAND property) are not loaded when a program starts, nor
# therefore what those need: a run that reads no HEIF or raw photo and no library never loads them.
#   cmake -DPROGRAMS=a;b -DLIBRARIES=x;y -DREADELF=readelf -P OnDemandLibraries.cmake
# LIBRARIES are the files linked (other words are passed over); a program that was not built
# (gleanery-gui without Qt) is passed over.
cmake_policy(VERSION 3.25)
foreach(var PROGRAMS LIBRARIES READELF)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# The libraries every C++ program of ours loads anyway, whichever object names them.
set(runtime "^(ld-linux.*|libc|libm|libdl|libpthread|libgcc_s|libstdc\\+\\+)\\.so")

set(brought)
foreach(library IN LISTS LIBRARIES)
  if(NOT IS_ABSOLUTE "${library}")
    continue()  # a name pkg-config gave that CMake did not find (-lstdc++): the compiler's own
  endif()
  execute_process(COMMAND ${READELF} -d ${library} RESULT_VARIABLE status OUTPUT_VARIABLE dynamic ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf -d ${library} failed: ${err}")
  endif()
  if(dynamic MATCHES "Library soname: \\[([^]]+)\\]")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "${runtime}")
      list(APPEND brought ${name})
    endif()
  endif()
endforeach()
list(LENGTH brought count)
if(count EQUAL 0)
  message(FATAL_ERROR "none of ${LIBRARIES} is a shared library with a name of its own")
endif()

set(faults)
foreach(program IN LISTS PROGRAMS)
  if(NOT EXISTS ${program})
    continue()
  endif()
  execute_process(COMMAND ldd ${program} RESULT_VARIABLE status OUTPUT_VARIABLE loaded ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed: ${err}")
  endif()
  foreach(name IN LISTS brought)
    string(FIND "${loaded}" "\t${name} => " at)
    if(NOT at EQUAL -1)
      list(APPEND faults "${program} loads ${name} at its start")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "libraries meant to be loaded on demand are loaded at start:\n  ${faults}")
endif()
list(JOIN brought ", " brought)
message(STATUS "loaded on demand only: ${brought}")
