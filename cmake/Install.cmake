# The installed program, laid out the Linux way (cmake --install, the .deb):
#   bin/                      contivo, contivo-cli, guidora (the help viewer)
#   lib/contivo/              every run-time library the build puts in the application folder's Libs
#   share/contivo/            the read-only resources (every folder of resources/), with the links
#                             Libs -> ../../lib/contivo and Help/Guidora -> ../../../bin/guidora,
#                             so share/contivo is a complete application folder: the program finds
#                             it from its own place in bin/ (applicationFolderFor)
#   share/applications/, share/metainfo/, share/icons/hicolor/, share/man/man1/, share/doc/contivo/

set(CONTIVO_SHARE_DIR share/contivo)
set(CONTIVO_LIB_DIR lib/contivo)
set(CONTIVO_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS contivo contivo-cli RUNTIME DESTINATION bin)
if(TARGET guidora)
  # Built as Help/Guidora in the application folder; installed beside the other executables.
  install(PROGRAMS $<TARGET_FILE:guidora> DESTINATION bin RENAME guidora)
endif()

# Every shared library whose output goes to the application folder's Libs folder, whichever folder
# of the source tree defines it: a later library is packaged without an edit here.
function(contivo_collect_libs dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(outdir ${t} LIBRARY_OUTPUT_DIRECTORY)
    if(type MATCHES "SHARED_LIBRARY|MODULE_LIBRARY" AND outdir STREQUAL "${CONTIVO_APPDIR}/Libs")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    contivo_collect_libs(${sub} subfound)
    list(APPEND found ${subfound})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
contivo_collect_libs(${CMAKE_SOURCE_DIR} CONTIVO_RUNTIME_LIBS)
install(TARGETS ${CONTIVO_RUNTIME_LIBS} LIBRARY DESTINATION ${CONTIVO_LIB_DIR})

# The read-only resources: whole folders, so files added to resources/ are installed as they come.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${CONTIVO_SHARE_DIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE
        PATTERN ".gitkeep" EXCLUDE)
set(CONTIVO_HAS_HELP_VIEWER OFF)
if(TARGET guidora)
  set(CONTIVO_HAS_HELP_VIEWER ON)
endif()
install(CODE "
  set(share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CONTIVO_SHARE_DIR}\")
  # Every folder the program asks for exists, so it never tries to create one in the installed
  # tree (the start-up settings folder Config/Stellaro included: its file is optional).
  foreach(sub Config/Stellaro Langs Interfacce Moduli pics Help Helper)
    file(MAKE_DIRECTORY \"\${share}/\${sub}\")
  endforeach()
  file(REMOVE_RECURSE \"\${share}/Libs\")
  file(CREATE_LINK ../../${CONTIVO_LIB_DIR} \"\${share}/Libs\" SYMBOLIC)
  if(${CONTIVO_HAS_HELP_VIEWER})
    file(REMOVE \"\${share}/Help/Guidora\")
    file(CREATE_LINK ../../../bin/guidora \"\${share}/Help/Guidora\" SYMBOLIC)
  endif()
")

# Desktop integration.
install(FILES ${CONTIVO_PACKAGING}/contivo.desktop DESTINATION share/applications)
install(FILES ${CONTIVO_PACKAGING}/it.stellaro.contivo.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CONTIVO_PACKAGING}/icons/contivo.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CONTIVO_PACKAGING}/icons/contivo-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME contivo.png)
endforeach()

# Manual pages and the package's documents, compressed as Debian wants them (gzip -n: no name or
# time stamp inside, so the package is reproducible).
find_program(CONTIVO_GZIP gzip REQUIRED)
set(CONTIVO_GZ_DIR ${CMAKE_BINARY_DIR}/packaging)
set(CONTIVO_GZ_FILES)
foreach(pair "contivo.1;contivo.1.gz" "contivo-cli.1;contivo-cli.1.gz" "changelog;changelog.gz")
  list(GET pair 0 src)
  list(GET pair 1 dst)
  add_custom_command(OUTPUT ${CONTIVO_GZ_DIR}/${dst}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTIVO_GZ_DIR}
    COMMAND ${CONTIVO_GZIP} -9n -c ${CONTIVO_PACKAGING}/${src} > ${CONTIVO_GZ_DIR}/${dst}
    DEPENDS ${CONTIVO_PACKAGING}/${src}
    VERBATIM)
  list(APPEND CONTIVO_GZ_FILES ${CONTIVO_GZ_DIR}/${dst})
endforeach()
add_custom_target(contivo_packaging_files ALL DEPENDS ${CONTIVO_GZ_FILES})
install(FILES ${CONTIVO_GZ_DIR}/contivo.1.gz ${CONTIVO_GZ_DIR}/contivo-cli.1.gz DESTINATION share/man/man1)
install(FILES ${CONTIVO_GZ_DIR}/changelog.gz ${CONTIVO_PACKAGING}/copyright DESTINATION share/doc/contivo)

# The Debian package: cpack -G DEB in the build folder (scripts/package does it all).
set(CONTIVO_MAINTAINER "Stellaro <contivo@stellaro.it>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME contivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Stellaro)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal cash book with income and expenses by category")
# The synopsis is the summary above; this is the extended description alone.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Contivo keeps the money of one person: categories such as a current account,
a card or a household budget, each with its income and expenses for every
year, shown a month at a time with the balance of every day. Movements come
in by hand or from CSV files; tables are exported as CSV, HTML and
spreadsheet files. Every change is written to its file when it is made.
.
The package holds the program, its command-line companion contivo-cli and
the help viewer.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CONTIVO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://stellaro.it/contivo")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found by dlopen, not by the linker: the window system plug-ins of Qt.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# dpkg-shlibdeps also reads the private libraries; they need each other's folder only.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
