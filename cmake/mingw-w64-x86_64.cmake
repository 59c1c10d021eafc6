# Cross-builds the project for 64-bit Windows with Debian's MinGW-w64 toolchain:
#   cmake -S . -B build-win -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
# scripts/build-windows.sh does this with everything else the build needs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEQGRIT_MINGW_TRIPLET x86_64-w64-mingw32)

# The "posix" thread variant: the "win32" one has no std::mutex or std::condition_variable,
# which the framework uses throughout.
set(CMAKE_C_COMPILER   ${ZEQGRIT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEQGRIT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${ZEQGRIT_MINGW_TRIPLET}-windres)
set(CMAKE_AR           /usr/bin/${ZEQGRIT_MINGW_TRIPLET}-gcc-ar-posix)
set(CMAKE_RANLIB       /usr/bin/${ZEQGRIT_MINGW_TRIPLET}-gcc-ranlib-posix)

# Libraries and headers come from the MinGW sysroot only; build tools (juceaide) run on this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEQGRIT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The compiler's own runtimes (libstdc++, libgcc, winpthread) are linked in, so that the module
# and the host load with nothing but Windows' own DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The framework's CMake package lives in the build machine's multiarch folder, which find_package
# does not search when cross-compiling; its juceaide is a build-machine program and runs as it is.
if(NOT DEFINED JUCE_DIR)
    file(GLOB ZEQGRIT_JUCE_PACKAGE_DIRS /usr/lib/*-linux-gnu/cmake/JUCE-*)
    if(ZEQGRIT_JUCE_PACKAGE_DIRS)
        list(GET ZEQGRIT_JUCE_PACKAGE_DIRS 0 ZEQGRIT_JUCE_PACKAGE_DIR)
        set(JUCE_DIR "${ZEQGRIT_JUCE_PACKAGE_DIR}" CACHE PATH "The framework's CMake package")
    endif()
endif()
