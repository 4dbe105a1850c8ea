# The include check on small trees: each case puts one line into a source of the second of two
# checked folders and says whether the check must refuse it.
#   cmake -DCHECK=<IncludeCheck.cmake> -DWORK_DIR=<scratch folder> -P IncludeCheckTests.cmake

# Each case: <line>|<refused: YES or NO>. The line is the fourth of its file.
set(cases
  "#include \"../PhotoFolder/src/MetadataWorkers.h\"|YES"
  "#include <PhotoFolder/../../src/MetadataWorkers.h>|YES"
  "#include \"PhotoFolder/src/MetadataWorkers.h\"|YES"
  "#include \"src/Private.h\"|YES"
  "  #  include \"./../Private.h\"|YES"
  "#include_next <..>|YES"
  "#include \"/work/Host/PhotoFolder/include/PhotoFolder/PhotoFolderSource.h\"|YES"
  "#include \"Foundation/UTF8.h\"|NO"
  "#include <vector>|NO"
  "#include \"Private.h\"|NO"
  "#include \"sources/x.h\"|NO"
  "#include \"resrc/x.h\"|NO"
  "#include \"two..dots.h\"|NO"
  "// #include \"../commented.h\"|NO"
  "const char* text = \"#include ../quoted.h\"|NO"
)

set(failures 0)
set(index 0)
foreach(case IN LISTS cases)
  math(EXPR index "${index} + 1")
  string(FIND "${case}" "|" bar REVERSE)
  string(SUBSTRING "${case}" 0 ${bar} line)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 refused)

  set(tree ${WORK_DIR}/case-${index})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/First/include/First/Fine.h "#pragma once\n#include <string>\n")
  file(WRITE ${tree}/Second/src/Piece.cpp "// A piece.\n#include \"Second/Piece.h\"\n\n${line}\n\nint piece;\n")
  file(WRITE ${tree}/Unchecked/src/Other.cpp "#include \"../../anywhere.h\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -DFOLDERS=First,Second -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

  set(wrong "")
  if(refused STREQUAL "YES")
    if(status EQUAL 0)
      set(wrong "was let through")
    elseif(NOT err MATCHES "Second/src/Piece.cpp:4: ")
      set(wrong "was refused without naming Second/src/Piece.cpp:4")
    endif()
  elseif(NOT status EQUAL 0)
    set(wrong "was refused")
  endif()
  if(NOT wrong STREQUAL "" OR err MATCHES "Unchecked")
    message(NOTICE "case ${index}, `${line}` ${wrong}:\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${index} cases failed")
endif()
message(STATUS "${index} cases passed")
