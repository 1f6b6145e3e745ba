# The Windows zip, made by cpack from the install rules of the Windows build (make package):
# nozoki.exe with its licence and a read-me in Japanese and English, in one folder.

configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt
               ${CMAKE_BINARY_DIR}/windows/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/windows/LICENSE.txt
               NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/windows/README.txt ${CMAKE_BINARY_DIR}/windows/LICENSE.txt
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME nozoki)
set(CPACK_PACKAGE_VENDOR "the nozoki developers")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(NOZOKI_WINDOWS_ARCH x86_64)
else()
    set(NOZOKI_WINDOWS_ARCH i686)
endif()
set(CPACK_PACKAGE_FILE_NAME nozoki-${PROJECT_VERSION}-windows-${NOZOKI_WINDOWS_ARCH})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
