# Cross build for Debian armel (arm-linux-gnueabi: ARMv5, unsigned char,
# 32-bit pointers and time_t), run under qemu-user. Needs a sysroot holding
# the armel SDL 1.2, SDL_image 1.2 and GoogleTest packages unpacked with
# dpkg -x (tools/arm/build_and_test.sh makes one):
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/armel.cmake \
#         -DZENTORA_ARM_SYSROOT=/path/to/sysroot
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ZENTORA_ARM_TRIPLET arm-linux-gnueabi CACHE STRING "Cross compiler prefix")
set(CMAKE_C_COMPILER ${ZENTORA_ARM_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZENTORA_ARM_TRIPLET}-g++)

if(NOT ZENTORA_ARM_SYSROOT AND DEFINED ENV{ZENTORA_ARM_SYSROOT})
  set(ZENTORA_ARM_SYSROOT $ENV{ZENTORA_ARM_SYSROOT})
endif()
if(NOT ZENTORA_ARM_SYSROOT)
  message(FATAL_ERROR "armel: set ZENTORA_ARM_SYSROOT to the unpacked armel packages")
endif()
set(ZENTORA_ARM_SYSROOT ${ZENTORA_ARM_SYSROOT} CACHE PATH "Unpacked armel packages")
# try_compile projects see the toolchain file again: hand the sysroot on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZENTORA_ARM_SYSROOT ZENTORA_ARM_TRIPLET)

# The cross compiler brings its own C library; the sysroot only adds the
# libraries ZENTORA uses, so it is searched beside it, not instead of it.
set(CMAKE_FIND_ROOT_PATH ${ZENTORA_ARM_SYSROOT} /usr/${ZENTORA_ARM_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZENTORA_ARM_TRIPLET})

set(ENV{PKG_CONFIG_LIBDIR} ${ZENTORA_ARM_SYSROOT}/usr/lib/${ZENTORA_ARM_TRIPLET}/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ZENTORA_ARM_SYSROOT})

set(_zentora_arm_libs
    "-L${ZENTORA_ARM_SYSROOT}/usr/lib/${ZENTORA_ARM_TRIPLET}"
    "-Wl,-rpath-link,${ZENTORA_ARM_SYSROOT}/usr/lib/${ZENTORA_ARM_TRIPLET}"
    "-Wl,-rpath-link,${ZENTORA_ARM_SYSROOT}/lib/${ZENTORA_ARM_TRIPLET}"
    "-Wl,-rpath-link,${ZENTORA_ARM_SYSROOT}/usr/lib/${ZENTORA_ARM_TRIPLET}/pulseaudio")
# Multiarch headers too (libjpeg's jconfig.h lives there).
set(_zentora_arm_cflags
    "-isystem ${ZENTORA_ARM_SYSROOT}/usr/include -isystem ${ZENTORA_ARM_SYSROOT}/usr/include/${ZENTORA_ARM_TRIPLET}")
# UndefinedBehaviorSanitizer works under qemu-user (AddressSanitizer's shadow
# memory does not); its runtime needs the 64-bit atomics of libatomic on ARMv5.
option(ZENTORA_ARM_UBSAN "armel: build with UndefinedBehaviorSanitizer" OFF)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZENTORA_ARM_UBSAN)
if(ZENTORA_ARM_UBSAN)
  string(APPEND _zentora_arm_cflags " -fsanitize=undefined -fno-sanitize-recover=all")
  list(APPEND _zentora_arm_libs -fsanitize=undefined
       -Wl,--push-state,--no-as-needed -latomic -Wl,--pop-state)
endif()
string(JOIN " " _zentora_arm_libs ${_zentora_arm_libs})
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_zentora_arm_libs}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_zentora_arm_libs}")
set(CMAKE_CXX_FLAGS_INIT "${_zentora_arm_cflags}")
set(CMAKE_C_FLAGS_INIT "${_zentora_arm_cflags}")

# Tests and gtest discovery run the armel binaries through qemu-user.
find_program(ZENTORA_QEMU_ARM NAMES qemu-arm qemu-arm-static)
if(ZENTORA_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZENTORA_QEMU_ARM} -L ${ZENTORA_ARM_SYSROOT})
endif()
