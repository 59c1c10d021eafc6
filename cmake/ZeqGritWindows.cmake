# What the 64-bit Windows build needs beyond the shared CMake set-up. Included from the top-level
# CMakeLists.txt when the target is Windows (in practice: the MinGW-w64 cross-build that
# scripts/build-windows.sh drives with cmake/mingw-w64-x86_64.cmake).

# Debian's framework package carries no image or compression libraries of its own and Debian ships
# MinGW builds of zlib only, so libpng and libjpeg are static MinGW builds made from Debian's source
# packages by scripts/build-windows.sh (into this folder unless told otherwise).
set(ZEQGRIT_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
    "Prefix holding static MinGW builds of libpng and libjpeg")

# The prefix lies outside the MinGW sysroot that the toolchain confines library searches to.
find_path(ZEQGRIT_WINDOWS_DEPS_INCLUDE_DIR png.h
    PATHS "${ZEQGRIT_WINDOWS_DEPS}/include" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(ZEQGRIT_PNG_LIBRARY NAMES libpng16.a libpng.a
    PATHS "${ZEQGRIT_WINDOWS_DEPS}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(ZEQGRIT_JPEG_LIBRARY NAMES libjpeg.a
    PATHS "${ZEQGRIT_WINDOWS_DEPS}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
# The static zlib, not its import library: nothing but Windows' own DLLs may be needed at run time.
find_library(ZEQGRIT_ZLIB_LIBRARY NAMES libz.a)

foreach(required ZEQGRIT_WINDOWS_DEPS_INCLUDE_DIR ZEQGRIT_PNG_LIBRARY ZEQGRIT_JPEG_LIBRARY)
    if(NOT ${required})
        message(FATAL_ERROR "No static MinGW libpng/libjpeg under ${ZEQGRIT_WINDOWS_DEPS}: "
                            "build through scripts/build-windows.sh, which makes them.")
    endif()
endforeach()
if(NOT ZEQGRIT_ZLIB_LIBRARY)
    message(FATAL_ERROR "No static MinGW zlib: install libz-mingw-w64-dev.")
endif()

target_include_directories(ZeqGrit PRIVATE "${ZEQGRIT_WINDOWS_DEPS_INCLUDE_DIR}")
# zlib after libpng, which needs it: static libraries resolve left to right.
target_link_libraries(ZeqGrit PUBLIC
    "${ZEQGRIT_PNG_LIBRARY}" "${ZEQGRIT_JPEG_LIBRARY}" "${ZEQGRIT_ZLIB_LIBRARY}")

# The framework has no DirectWrite text with MinGW (it says so with a warning and draws through
# GDI); saying it here keeps that choice visible and the build quiet.
if(MINGW)
    target_compile_definitions(ZeqGrit PUBLIC JUCE_USE_DIRECTWRITE=0)
endif()

# A release module ships without the symbol table and the runtimes' debugging sections (half of
# its size); the exports are unaffected.
target_link_options(ZeqGrit PUBLIC $<$<CONFIG:Release>:-s>)

# Header-only packages found on the build machine can name its /usr/include as their include
# folder, which would put Linux's C library headers ahead of MinGW's. Their own header folders are
# copied into the build folder and used from there instead.
function(zeqgrit_use_staged_headers target)
    if(NOT TARGET ${target})
        return()
    endif()

    get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    set(staged_root "${CMAKE_BINARY_DIR}/build-machine-headers/${target}")
    string(REPLACE "::" "-" staged_root "${staged_root}")
    set(kept)
    set(replaced FALSE)

    foreach(dir IN LISTS dirs)
        if(dir MATCHES "^/usr(/local)?/include/?$")
            foreach(folder IN LISTS ARGN)
                if(EXISTS "${dir}/${folder}")
                    file(COPY "${dir}/${folder}" DESTINATION "${staged_root}")
                endif()
            endforeach()
            set(replaced TRUE)
        else()
            list(APPEND kept "${dir}")
        endif()
    endforeach()

    if(replaced)
        list(APPEND kept "${staged_root}")
    endif()

    list(REMOVE_DUPLICATES kept)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${kept}")
endfunction()

zeqgrit_use_staged_headers(nlohmann_json::nlohmann_json nlohmann)
