# The libraries a Windows cross build takes from the build machine.
#
# CLI11, nlohmann-json and xxHash are header-only, but the host's CMake package files
# add -isystem /usr/include, which would pull glibc's headers into a Windows
# build. A staging folder holds links to just their header folders and small
# package files that point there; it goes on CMAKE_FIND_ROOT_PATH, so the
# usual find_package calls find these instead.
#
# GoogleTest is built from Debian's sources (/usr/src/googletest) with the
# cross compiler; its targets carry the names FindGTest gives them.
set(_staging ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_staging}/include)

function(_brennick_stage_headers package folder)
    file(CREATE_LINK /usr/include/${folder} ${_staging}/include/${folder} SYMBOLIC)
    set(_dir ${_staging}/share/cmake/${package})
    file(MAKE_DIRECTORY ${_dir})
    file(COPY /usr/share/cmake/${package}/${package}ConfigVersion.cmake DESTINATION ${_dir})
    foreach(_target IN LISTS ARGN)
        string(APPEND _content
            "if(NOT TARGET ${_target})\n"
            "    add_library(${_target} INTERFACE IMPORTED)\n"
            "    set_target_properties(${_target} PROPERTIES\n"
            "        INTERFACE_INCLUDE_DIRECTORIES \"${_staging}/include\")\n"
            "endif()\n")
    endforeach()
    file(WRITE ${_dir}/${package}Config.cmake "${_content}")
endfunction()

_brennick_stage_headers(CLI11 CLI CLI11::CLI11)
_brennick_stage_headers(nlohmann_json nlohmann nlohmann_json::nlohmann_json)
list(APPEND CMAKE_FIND_ROOT_PATH ${_staging})
# xxHash is used header only, as one file.
file(CREATE_LINK /usr/include/xxhash.h ${_staging}/include/xxhash.h SYMBOLIC)
set(XXHASH_INCLUDE_DIR ${_staging}/include CACHE PATH "")

if(BRENNICK_TESTS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # GoogleTest's own CMake files name its targets GTest::gtest and so on.
endif()

# Every program carries its own C++ runtime (libstdc++, libgcc, winpthread),
# so that brennick-cli.exe and the tests run from any folder on their own.
# The Qt libraries load theirs from the DLLs shipped beside them.
add_link_options(-static)

# Qt for Windows, as scripts/build-qt-windows builds it: its libraries from
# that folder, its build tools (moc, rcc, uic) from the build machine's Qt.
set(BRENNICK_WINDOWS_QT "" CACHE PATH "Qt for Windows (the folder scripts/build-qt-windows prints)")
if(BRENNICK_GUI)
    if(NOT BRENNICK_WINDOWS_QT)
        message(FATAL_ERROR "The window needs Qt for Windows: set BRENNICK_WINDOWS_QT to the "
                            "folder scripts/build-qt-windows prints, or BRENNICK_GUI=OFF.")
    endif()
    list(APPEND CMAKE_PREFIX_PATH ${BRENNICK_WINDOWS_QT})
    list(APPEND CMAKE_FIND_ROOT_PATH ${BRENNICK_WINDOWS_QT})
    # The build machine's rcc compresses with zstd, which that Qt cannot read.
    set(CMAKE_AUTORCC_OPTIONS --no-zstd)
    set(QT_HOST_PATH /usr CACHE PATH "")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
