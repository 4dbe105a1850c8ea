# Installs the build into a temporary prefix, then builds and runs a program of another project
# against it twice, through find_package(Scribant) and through `pkg-config --cflags --libs scribant`,
# and checks what it writes. Neither run gets LD_LIBRARY_PATH: the run paths must do.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DCXX=... -DGENERATOR=... [-DEXTRA_FLAGS=...] -P
foreach(var BUILD_DIR WORK_DIR CONSUMER_DIR CXX GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
separate_arguments(extra_flags UNIX_COMMAND "${EXTRA_FLAGS}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${status}):\n${out}")
  endif()
endfunction()

# The consumer's output: the framework it found and its two exports.
function(check_output program)
  execute_process(COMMAND ${program} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${CONSUMER_DIR}/expected-output.txt expected)
  string(REPLACE "@PREFIX@" "${prefix}" expected "${expected}")
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${program} exited with ${status}; it wrote\n${out}${err}\ninstead of\n${expected}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
file(REAL_PATH ${prefix} prefix)

set(framework ${prefix}/lib/gleanery/Gleanery.plugin/Contents/Frameworks/Scribant.framework)
if(NOT IS_SYMLINK ${framework}/libScribant.so)
  message(FATAL_ERROR "no development symlink libScribant.so in ${framework}")
endif()

unset(ENV{LD_LIBRARY_PATH})
set(ENV{TZ} UTC)
set(ENV{LANGUAGE} en)

# find_package, with the same compiler and, in a sanitizer build, the same instrumentation.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
check_output(${WORK_DIR}/cmake-build/consumer)

# pkg-config, with the flags it gives and nothing else.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs scribant RESULT_VARIABLE status OUTPUT_VARIABLE flags
                ERROR_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags --libs scribant failed:\n${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++20 -Wall -Wextra -Werror ${extra_flags} ${CONSUMER_DIR}/consumer.cpp ${flags}
    -o ${WORK_DIR}/consumer-pkg-config)
check_output(${WORK_DIR}/consumer-pkg-config)
