# Cross-compiling for 64-bit Windows with the MinGW-w64 tool chain. The posix thread model:
# the default (win32) compilers lack std::mutex and std::thread. Everything is linked
# statically, so the programs need no DLL beside them. Programs built for Windows run under
# Wine: ctest and the test discovery go through it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(VARNOKE_WINE NAMES wine wine64)
if(VARNOKE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNOKE_WINE})
endif()
