# Read by cpack before it packs: the packages install to /usr, so the tree must have been configured
# for /usr, or its library folder and relative run paths would not be Debian's.
if(NOT CPACK_GLEANERY_CONFIGURED_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The build tree is configured for ${CPACK_GLEANERY_CONFIGURED_PREFIX}; Debian packages "
    "need -DCMAKE_INSTALL_PREFIX=/usr (tools/package configures its own tree so)")
endif()
