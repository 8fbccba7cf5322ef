# Cross-build for 32-bit ARM (Debian armel: ARMv5TE, soft float) against the sysroot that
# scripts/armel-sysroot builds, and run the programs under qemu:
#
#   scripts/armel-sysroot
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=cmake/armel-toolchain.cmake \
#         -DCMAKE_BUILD_TYPE=Release -DMEADOW_E2E=OFF -DMEADOW_BUILD_BENCH=OFF
#
# The sysroot is MEADOW_ARMEL_SYSROOT (a CMake or an environment variable), by default
# /var/cache/meadow/armel-sysroot. CTest, gtest_discover_tests and add_custom_command run every
# ARM executable through CMAKE_CROSSCOMPILING_EMULATOR: qemu-arm-static on an ARM926EJ-S core
# (ARMv5TE, the nearest to the console's processor), finding the ARM libraries and the dynamic
# loader in the sysroot.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

if(NOT MEADOW_ARMEL_SYSROOT)
    if(DEFINED ENV{MEADOW_ARMEL_SYSROOT} AND NOT "$ENV{MEADOW_ARMEL_SYSROOT}" STREQUAL "")
        set(MEADOW_ARMEL_SYSROOT "$ENV{MEADOW_ARMEL_SYSROOT}")
    else()
        set(MEADOW_ARMEL_SYSROOT /var/cache/meadow/armel-sysroot)
    endif()
endif()
if(NOT EXISTS "${MEADOW_ARMEL_SYSROOT}/.meadow-sysroot")
    message(FATAL_ERROR "No complete armel sysroot in ${MEADOW_ARMEL_SYSROOT}: run scripts/armel-sysroot")
endif()
# try_compile projects read this file again: hand them the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MEADOW_ARMEL_SYSROOT)

set(triplet arm-linux-gnueabi)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_SYSROOT ${MEADOW_ARMEL_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})

# Programs (pkg-config, python, bash) from the host; headers, libraries and CMake packages from
# the sysroot only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The sysroot's shared libraries pull in others (SDL: ALSA, X11, ...); the linker finds those
# through -rpath-link.
set(link_flags "")
foreach(dir lib/${triplet} usr/lib/${triplet})
    string(APPEND link_flags " -Wl,-rpath-link,${MEADOW_ARMEL_SYSROOT}/${dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")

# pkg-config reads the sysroot's .pc files only and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${MEADOW_ARMEL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${MEADOW_ARMEL_SYSROOT}/usr/lib/${triplet}/pkgconfig:${MEADOW_ARMEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

find_program(MEADOW_QEMU_ARM qemu-arm-static)
if(NOT MEADOW_QEMU_ARM)
    message(FATAL_ERROR "qemu-arm-static not found: run scripts/armel-sysroot")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${MEADOW_QEMU_ARM} -cpu arm926 -L ${MEADOW_ARMEL_SYSROOT})
