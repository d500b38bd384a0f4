# The kit as one Debian package: "cpack -G DEB" in the build folder writes
# koven-kit_VERSION_ARCH.deb with the five programs, their desktop entries, icons and manual
# pages. The libraries it needs are found by dpkg-shlibdeps; the Qt platform plugins and the
# fonts the windows ask for are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME koven-kit)
set(CPACK_PACKAGE_VENDOR KOVEN)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KOVEN kit developers <kit@koven.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Five small desktop tools: relay chat, random tester, log compare, text XOR")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "relayserver and relayclient are a relay chat server and client over TCP\n\
port 3210; randtest tests generators of 32-bit pseudo-random values;\n\
logcompare finds the record lines of one text log in another; textxor\n\
combines two short texts by XOR.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-dejavu-core, fonts-liberation2, fonts-freefont-ttf")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# cpack packs what the build folder holds and builds nothing itself, so packing stays quick;
# build first ("cmake --build build").
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
