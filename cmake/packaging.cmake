# The Debian package, made by cpack from the install rules: cpack -G DEB in a build folder
# (make package). A Windows zip joins here as a second generator once the Windows program exists.

set(NOZOKI_MAINTAINER "nozoki developers <nozoki@example.org>"
    CACHE STRING "Name and address of the package's maintainer")
execute_process(COMMAND date -u -R -d "${NOZOKI_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE NOZOKI_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nozoki)
set(CPACK_PACKAGE_VENDOR "the nozoki developers")
set(CPACK_PACKAGE_CONTACT "${NOZOKI_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the memory of a running process as a hex listing")
set(CPACK_PACKAGE_DESCRIPTION
    "nozoki lists the running processes and shows a range of the memory of the
one you pick as a hexadecimal listing, 16 bytes to a line, each line headed
by its address. Another start address and byte count can then be dumped.
Its windows speak Japanese.

nozoki only reads memory: it never writes to the other process and never
stops it. A second menu entry runs it as administrator through pkexec, to
read the processes of every user.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# A Debian package lives in /usr whatever the build folder's prefix. With DESTDIR the install
# rules see that prefix, which the administrator's menu entry and the polkit action write into
# themselves.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NOZOKI_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binary does not show: the Japanese font of its windows, Qt's platform plugins, and
# pkexec for the administrator's entry.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-qpa-plugins, pkexec")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
