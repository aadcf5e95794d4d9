# The packaging rules, included by app/CMakeLists.txt after its install rules
# (the components named below are made there and in arith/CMakeLists.txt).
# cpack -G DEB in the build directory writes the three Debian packages,
# permulex_<version>_<arch>.deb, libquindle1_<version>_<arch>.deb and
# libquindle-dev_<version>_<arch>.deb;
# packaging/check builds them and runs lintian on them.
set(CPACK_PACKAGE_NAME permulex)
set(CPACK_PACKAGE_VENDOR "The Permulex developers")
set(CPACK_PACKAGE_CONTACT "The Permulex developers <permulex@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
# packaging/strip.cmake strips the staged files the way Debian's tools do.
set(CPACK_PRE_BUILD_SCRIPTS ${packaging_dir}/strip.cmake)
# packaging/ldconfig-trigger.cmake takes out the ldconfig scripts CPack writes
# for a shared library: libquindle1 activates Debian's ldconfig trigger.
set(CPACK_POST_BUILD_SCRIPTS ${packaging_dir}/ldconfig-trigger.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL program lib dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Permulex developers <permulex@example.org>")
set(CPACK_DEBIAN_PACKAGE_SOURCE permulex)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME permulex)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION math)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
  "exact calculator for combinatorics on integers of any size
Permulex evaluates one arithmetic expression given on its command line,
exactly and with no limit on the size of the numbers but memory. The
expressions hold non-negative decimal integers, the four operations (with
integer division), parentheses and the functions factorial, binomial and
permutations. The multiple-precision arithmetic is the program's own, the
Quindle library.")

# The shared library's package: its shlibs and symbols files (every symbol of
# the version QUINDLE_1, since 1.1.0) and the ldconfig trigger.
set(CPACK_DEBIAN_LIB_PACKAGE_NAME libquindle1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA
    ${libquindle1_dir}/shlibs ${libquindle1_dir}/symbols ${packaging_dir}/libquindle1/triggers)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_LIB_DESCRIPTION
  "multiple-precision integer arithmetic in 32-bit digits (shared library)
Quindle is the arithmetic library of Permulex: non-negative integers of any
size as objects that own their storage, and the digit-array operations below
them, with fast multiplication, division and decimal conversion for huge
numbers, and exact factorials, binomial coefficients and permutations. It
uses no integer type wider than 32 bits.
.
This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libquindle-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libquindle1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "multiple-precision integer arithmetic in 32-bit digits (development files)
Quindle is the arithmetic library of Permulex: non-negative integers of any
size as objects that own their storage, and the digit-array operations below
them, with fast multiplication, division and decimal conversion for huge
numbers. It uses no integer type wider than 32 bits.
.
This package holds the headers, the static libraries, the link to the
shared library, a CMake package (find_package(Quindle)), a pkg-config file
(quindle) and the manual pages of section 3 (man 3 quindle).")
# cpack -G ZIP in the Windows builds writes permulex-<version>-win32.zip (the
# 64-bit program: -win64.zip), the folder of the same name with the
# "windows" component in it.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_COMPONENTS_ALL windows)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PRE_BUILD_SCRIPTS)
  # The static runtime libraries bring debugging sections no user needs.
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
