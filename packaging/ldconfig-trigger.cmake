# Run by cpack after it has built the packages. For a package with a shared
# library in /usr/lib, CPack writes postinst and postrm scripts that call
# ldconfig; Debian has the package activate the ldconfig trigger instead
# (packaging/libquindle1/triggers). This takes the scripts out of
# libquindle1 and builds the package again from the same tree.
find_program(dpkg_deb_tool dpkg-deb REQUIRED)
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "/libquindle1_[^/]*\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/libquindle1-tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${dpkg_deb_tool} --raw-extract ${package} ${tree} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  execute_process(COMMAND ${dpkg_deb_tool} --root-owner-group --build ${tree} ${package}
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not build ${package}")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
