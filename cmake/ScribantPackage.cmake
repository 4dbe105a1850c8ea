# Where Scribant's development files go on install, for other programs: the headers of Scribant and of
# the Foundation it exposes, the CMake package and the pkg-config file. The library itself stays in
# the plug-in's framework; these files point there.
set(SCRIBANT_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/scribant)
set(SCRIBANT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Scribant)
set(SCRIBANT_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
