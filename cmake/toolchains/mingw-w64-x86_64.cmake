# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# threading flavour, which std::thread and Qt need).
#
# Only the compiler and where to look for target libraries are set here; the
# same file builds Qt for Windows (scripts/build-qt-windows), so anything that
# is about Brennick alone belongs in the `windows` preset instead.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRENNICK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRENNICK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRENNICK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRENNICK_MINGW_TRIPLE}-windres)

# Target headers and libraries come from the mingw-w64 tree (and from folders
# a caller appends, such as a Windows Qt); programs run on the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${BRENNICK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
