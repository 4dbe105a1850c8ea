# Where the build puts programs, platform libraries and bundles; the installed tree keeps the same
# relative layout so that run paths written as $ORIGIN work in both.
set(GLEANERY_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(GLEANERY_LIB_DIR ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${GLEANERY_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${GLEANERY_LIB_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${GLEANERY_LIB_DIR})

# Installed: <prefix>/bin/gleanery, <prefix>/lib/gleanery/{libPlatform*.so, Gleanery.plugin/} (lib is
# lib/<triplet> for the prefix /usr). Install rules name their component: Runtime, GUI or Development
# (cmake/GleaneryPackaging.cmake makes a Debian package of each).
set(GLEANERY_INSTALL_PKGLIBDIR ${CMAKE_INSTALL_LIBDIR}/gleanery)

# Run paths: every installed program and library is linked with its installed run path
# (BUILD_WITH_INSTALL_RPATH), relative to its own folder, and works from the build tree as it is. A run
# path that CMake rewrites on install is padded with empty entries to make room, and the loader
# searches the working folder for an empty entry. So that the programs' path works in the build tree
# too, the build tree's bin/ has the installed library folder beside it, as a link to lib/.
file(RELATIVE_PATH GLEANERY_PKGLIBDIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/gleanery)
set(GLEANERY_PROGRAM_RUNPATH "$ORIGIN/${GLEANERY_PKGLIBDIR_FROM_BIN}")
cmake_path(ABSOLUTE_PATH GLEANERY_PKGLIBDIR_FROM_BIN BASE_DIRECTORY ${GLEANERY_BIN_DIR} NORMALIZE
           OUTPUT_VARIABLE GLEANERY_PKGLIBDIR_MIRROR)
cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${GLEANERY_PKGLIBDIR_MIRROR} NORMALIZE GLEANERY_MIRROR_INSIDE)
if(NOT GLEANERY_MIRROR_INSIDE)
  message(FATAL_ERROR "the installed library folder ${CMAKE_INSTALL_FULL_LIBDIR}/gleanery, seen from "
    "${CMAKE_INSTALL_FULL_BINDIR}, lies outside the build tree when seen from ${GLEANERY_BIN_DIR}: choose "
    "CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_LIBDIR under one prefix")
endif()
if(NOT GLEANERY_PKGLIBDIR_MIRROR STREQUAL GLEANERY_LIB_DIR)
  cmake_path(GET GLEANERY_PKGLIBDIR_MIRROR PARENT_PATH mirror_parent)
  file(MAKE_DIRECTORY ${mirror_parent})
  file(RELATIVE_PATH mirror_target ${mirror_parent} ${GLEANERY_LIB_DIR})
  if(mirror_target STREQUAL "")
    set(mirror_target .)
  endif()
  file(CREATE_LINK ${mirror_target} ${GLEANERY_PKGLIBDIR_MIRROR} SYMBOLIC)
endif()

# The plug-in bundle inside the library directory, and the framework inside the plug-in.
set(GLEANERY_PLUGIN_DIR ${GLEANERY_LIB_DIR}/Gleanery.plugin)
set(GLEANERY_PLUGIN_CONTENTS ${GLEANERY_PLUGIN_DIR}/Contents)
set(SCRIBANT_FRAMEWORK_DIR ${GLEANERY_PLUGIN_CONTENTS}/Frameworks/Scribant.framework)
set(SCRIBANT_BUNDLE_IDENTIFIER "org.gleanery.Scribant")
set(GLEANERY_BUNDLE_IDENTIFIER "org.gleanery.Gleanery")

# gleanery_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest program, registered with CTest, with
# the shared helpers of GleaneryTestSupport.
function(gleanery_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GleaneryTestSupport GTest::gtest GTest::gtest_main)
  # GoogleTest's headers dominate the compile time of small test files.
  target_precompile_headers(${T_NAME} PRIVATE <gtest/gtest.h>)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${T_NAME}."
    # Two properties, since a list value does not survive test discovery.
    PROPERTIES ENVIRONMENT "GLEANERY_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "GLEANERY_BUILD_DIR=set:${CMAKE_BINARY_DIR}")
endfunction()

# gleanery_bundle_resources(TARGET target SOURCE_DIR dir DESTINATION dir FILES relpath...): copies each
# file (path relative to SOURCE_DIR) into DESTINATION at build time, again whenever it changes, and
# installs it under INSTALL_DESTINATION in the install COMPONENT when given.
function(gleanery_bundle_resources)
  cmake_parse_arguments(R "" "TARGET;SOURCE_DIR;DESTINATION;INSTALL_DESTINATION;COMPONENT" "FILES" ${ARGN})
  set(outputs)
  foreach(rel IN LISTS R_FILES)
    set(out ${R_DESTINATION}/${rel})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${R_SOURCE_DIR}/${rel} ${out}
      DEPENDS ${R_SOURCE_DIR}/${rel} VERBATIM)
    list(APPEND outputs ${out})
    if(R_INSTALL_DESTINATION)
      get_filename_component(reldir ${rel} DIRECTORY)
      install(FILES ${R_SOURCE_DIR}/${rel} DESTINATION ${R_INSTALL_DESTINATION}/${reldir} COMPONENT ${R_COMPONENT})
    endif()
  endforeach()
  add_custom_target(${R_TARGET}_resources ALL DEPENDS ${outputs})
  add_dependencies(${R_TARGET} ${R_TARGET}_resources)
endfunction()

# gleanery_compress(SOURCE file OUTPUT file.gz): makes OUTPUT at build time, with gzip -9n (no name or
# time stamp in the header, so that the same file gives the same bytes), as Debian wants manual pages
# and changelogs.
function(gleanery_compress)
  cmake_parse_arguments(C "" "SOURCE;OUTPUT" "" ${ARGN})
  string(REGEX REPLACE "\\.gz$" "" uncompressed ${C_OUTPUT})
  add_custom_command(OUTPUT ${C_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E copy ${C_SOURCE} ${uncompressed}
    COMMAND gzip -9nf ${uncompressed}
    DEPENDS ${C_SOURCE} VERBATIM)
endfunction()
