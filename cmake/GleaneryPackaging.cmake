# Debian packages made with `cpack -G DEB` from the install rules' three components:
#   Runtime      gleanery         the command, the platform libraries, the plug-in with Scribant inside
#   GUI          gleanery-gui     the dialog, its texts, menu entry, icon and AppStream metainfo
#   Development  libscribant-dev  Scribant's headers, CMake package, scribant.pc, development symlinks
# Configure with -DCMAKE_INSTALL_PREFIX=/usr so that the libraries go to Debian's lib/<triplet>;
# tools/package does, with Debian's build flags.
set(GLEANERY_PACKAGE_MAINTAINER "Gleanery maintainers <maintainers@users.noreply.c-seed-f066f8bc.example>"
  CACHE STRING "The Maintainer field of the Debian packages")

set(GLEANERY_PACKAGE_Runtime gleanery)
set(GLEANERY_PACKAGE_GUI gleanery-gui)
set(GLEANERY_PACKAGE_Development libscribant-dev)

# Every package carries the copyright and the changelog in /usr/share/doc/<package>, as Debian wants.
execute_process(COMMAND date -u -R -d "${GLEANERY_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE GLEANERY_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(package_docs ${CMAKE_BINARY_DIR}/package-docs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${package_docs}/debian-changelog @ONLY)
gleanery_compress(SOURCE ${package_docs}/debian-changelog OUTPUT ${package_docs}/changelog.gz)
add_custom_target(gleanery-changelog ALL DEPENDS ${package_docs}/changelog.gz)
# The dialog's package only when Qt was found and the dialog is built.
set(components Runtime Development)
if(TARGET gleanery-gui)
  list(APPEND components GUI)
endif()
foreach(component IN LISTS components)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${package_docs}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${GLEANERY_PACKAGE_${component}} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME gleanery)
set(CPACK_PACKAGE_VENDOR "The Gleanery developers")
set(CPACK_PACKAGE_CONTACT "${GLEANERY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# cpack checks the prefix the tree was configured for before it packs anything.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/GleaneryCPackChecks.cmake)
set(CPACK_GLEANERY_CONFIGURED_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLEANERY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in each component's staging folder, and the platform libraries lie in the
# Runtime one: the libraries beside them have no run path to them, and gleanery-gui's run path does
# not reach into another package's folder. Relative to the folder of the package being made.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../Runtime${CMAKE_INSTALL_PREFIX}/${GLEANERY_INSTALL_PKGLIBDIR})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${GLEANERY_PACKAGE_Runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_GUI_PACKAGE_NAME ${GLEANERY_PACKAGE_GUI})
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION graphics)
# Qt's own texts of the dialog (file chooser, buttons) in the user's language.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${GLEANERY_PACKAGE_Development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "pkg-config, cmake")

include(CPack)
# The first line of a description is the package's synopsis, the rest its long description.
cpack_add_component(Runtime DISPLAY_NAME gleanery DESCRIPTION
"export the metadata of photos as CSV, text, XHTML, plist or JSON
Gleanery reads photo folders (JPEG, PNG, TIFF, HEIF, WebP, JPEG XL and camera
raw files, with Exif, IPTC, XMP and XMP sidecars) or a digiKam library, and
writes the fields chosen (title, dates, size, keywords, comments, rating and
more) in the order chosen, as CSV, tab-separated text, an XHTML table, an XML
property list or JSON.
.
This package holds the gleanery command, its manual page and shell
completions, and the export plug-in with Scribant, its library of record
exporters.")
cpack_add_component(GUI DISPLAY_NAME gleanery-gui DEPENDS Runtime DESCRIPTION
"dialog to export the metadata of photos
gleanery-gui is Gleanery's export as a Qt dialog: choose and order the fields,
pick the format and where to save. It reads photo folders and digiKam
libraries, as the gleanery command does.")
cpack_add_component(Development DISPLAY_NAME libscribant-dev DEPENDS Runtime DESCRIPTION
"record exporters to CSV, text, XHTML, plist and JSON - development files
Scribant turns a list of records (ordered key-value maps of texts, numbers,
dates, lists and dictionaries) into the bytes of a CSV file, tab-separated
text, an XHTML table, an XML property list or JSON.
.
This package holds the C++20 headers, the CMake package (Scribant::Scribant)
and scribant.pc for building programs with the library that the gleanery
package carries.")
