# Build for the GP2X console itself (ARM920T, Linux 2.4, SDL 1.2 on the
# framebuffer) with a GP2X cross toolchain (open2x / devkitGP2X layout):
#   cmake -S . -B build-gp2x -DCMAKE_TOOLCHAIN_FILE=cmake/gp2x.cmake \
#         -DGP2X_TOOLCHAIN=/opt/open2x/gcc-x.y.z-glibc-a.b.c \
#         [-DGP2X_PREFIX=arm-linux-gnu-] [-DGP2X_SYSROOT=...] [-DGP2X_STATIC=OFF]
# GP2X_TOOLCHAIN holds bin/<prefix>g++ (C++17: g++ 7 or later); GP2X_SYSROOT
# (default: the toolchain folder) holds include/SDL and lib with libSDL and
# libSDL_image and their sdl.pc / SDL_image.pc. ZENTORA_CONSOLE selects the
# console's platform layer (joystick 0, no desktop window). The program is
# linked statically, as GP2X programs are, and the tests are not built (they
# cannot run on the build machine); copy zentora and the run folder
# (font.dat, skin/, extdata.dat) to the card, renaming zentora to zentora.gpe.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

foreach(var GP2X_TOOLCHAIN GP2X_PREFIX GP2X_SYSROOT GP2X_PKG_CONFIG_LIBDIR GP2X_STATIC)
  if(NOT ${var} AND DEFINED ENV{${var}})
    set(${var} $ENV{${var}})
  endif()
endforeach()
if(NOT GP2X_TOOLCHAIN)
  foreach(dir $ENV{GP2XDEV} /opt/open2x/gcc-4.1.1-glibc-2.3.6 /opt/devkitGP2X /usr/local/gp2xdev)
    if(dir AND EXISTS ${dir}/bin)
      set(GP2X_TOOLCHAIN ${dir})
      break()
    endif()
  endforeach()
endif()
if(NOT GP2X_TOOLCHAIN)
  message(FATAL_ERROR "gp2x: set GP2X_TOOLCHAIN to the GP2X toolchain folder")
endif()
if(NOT GP2X_PREFIX)
  set(GP2X_PREFIX arm-linux-gnu-)
endif()
if(NOT GP2X_SYSROOT)
  set(GP2X_SYSROOT ${GP2X_TOOLCHAIN})
endif()
set(GP2X_TOOLCHAIN ${GP2X_TOOLCHAIN} CACHE PATH "GP2X toolchain folder")
set(GP2X_PREFIX ${GP2X_PREFIX} CACHE STRING "GP2X compiler prefix")
set(GP2X_SYSROOT ${GP2X_SYSROOT} CACHE PATH "Folder with the console's SDL 1.2 and SDL_image")
if(NOT GP2X_PKG_CONFIG_LIBDIR)
  set(GP2X_PKG_CONFIG_LIBDIR "${GP2X_SYSROOT}/lib/pkgconfig:${GP2X_SYSROOT}/usr/lib/pkgconfig")
endif()
if(NOT DEFINED GP2X_STATIC)
  set(GP2X_STATIC ON)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GP2X_TOOLCHAIN GP2X_PREFIX GP2X_SYSROOT
     GP2X_PKG_CONFIG_LIBDIR GP2X_STATIC)

set(CMAKE_C_COMPILER ${GP2X_TOOLCHAIN}/bin/${GP2X_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${GP2X_TOOLCHAIN}/bin/${GP2X_PREFIX}g++)

set(CMAKE_FIND_ROOT_PATH ${GP2X_SYSROOT} ${GP2X_TOOLCHAIN})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${GP2X_PKG_CONFIG_LIBDIR}")
# .pc files that name their folders as installed on a root file system
# (prefix=/usr) are found below the sysroot.
if(EXISTS ${GP2X_SYSROOT}/usr/include)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${GP2X_SYSROOT}")
endif()

set(CMAKE_C_FLAGS_INIT "-march=armv4t -mtune=arm920t -DZENTORA_CONSOLE -isystem ${GP2X_SYSROOT}/include -isystem ${GP2X_SYSROOT}/usr/include")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${GP2X_SYSROOT}/lib -Wl,--allow-shlib-undefined")
if(GP2X_STATIC)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -static")
  # Static SDL needs its own dependencies listed: take pkg-config's private libs.
  set(PKG_CONFIG_ARGN --static)
endif()
set(ZENTORA_TESTS OFF CACHE BOOL "Build the tests" FORCE)
