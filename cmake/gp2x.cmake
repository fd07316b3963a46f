# Build for the GP2X console itself (ARM920T, soft float, Linux 2.4, glibc
# 2.3, SDL 1.2 on the framebuffer) with a GP2X cross toolchain as it is
# installed: open2x (GCC 4.1.1, prefix arm-open2x-linux-, usually in
# /opt/open2x/gcc-4.1.1-glibc-2.3.6) or devkitGP2X (prefix arm-linux-).
#
#   cmake -S . -B build-gp2x -DCMAKE_TOOLCHAIN_FILE=cmake/gp2x.cmake \
#         [-DGP2X_TOOLCHAIN=/opt/open2x/gcc-4.1.1-glibc-2.3.6] [-DGP2X_PREFIX=arm-open2x-linux-] \
#         [-DGP2X_SYSROOT=DIR] [-DGP2X_SDL_CONFIG=FILE] [-DGP2X_STATIC=OFF]
#   cmake --build build-gp2x --target card     # zentora-VERSION-gp2x.zip
#
# A compiler that makes EABI programs (tools/arm's stand-in) builds the
# program, but the GP2X cannot start it: the card target then refuses, unless
# -DGP2X_STANDIN_CARD=ON asks for a package named and marked as a stand-in
# (cmake/card.cmake).
#
# GP2X_TOOLCHAIN (else the environment's GP2X_TOOLCHAIN, GP2XDEV or
# DEVKITGP2X, else the usual install folders) holds bin/<prefix>g++; the
# prefix is taken from the one g++ found there unless given. GP2X_SYSROOT
# (default: the toolchain folder, where the library packs install) holds
# include/SDL and lib with SDL 1.2 and SDL_image 1.2. SDL is found through
# sdl.pc / SDL_image.pc when the pack has them, else through the pack's
# sdl-config (GP2X_SDL_CONFIG, default: the first sdl-config in the sysroot's
# or the toolchain's bin/) and SDL_image's library beside SDL's.
# Only the program is built, in C++98: no tests, benchmarks or fuzzers (they
# cannot run on the build machine). It is linked statically, as GP2X programs
# are, unless GP2X_STATIC is OFF.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

foreach(var GP2X_TOOLCHAIN GP2X_PREFIX GP2X_SYSROOT GP2X_SDL_CONFIG GP2X_PKG_CONFIG_LIBDIR GP2X_STATIC)
  if(NOT ${var} AND DEFINED ENV{${var}})
    set(${var} $ENV{${var}})
  endif()
endforeach()
if(NOT GP2X_TOOLCHAIN)
  foreach(dir $ENV{GP2XDEV} $ENV{DEVKITGP2X} /opt/open2x/gcc-4.1.1-glibc-2.3.6 /opt/devkitGP2X
              /usr/local/devkitPro/devkitGP2X /opt/devkitpro/devkitGP2X /usr/local/gp2xdev)
    if(dir AND EXISTS ${dir}/bin)
      set(GP2X_TOOLCHAIN ${dir})
      break()
    endif()
  endforeach()
endif()
if(NOT GP2X_TOOLCHAIN OR NOT EXISTS ${GP2X_TOOLCHAIN}/bin)
  message(FATAL_ERROR "gp2x: no toolchain found; set GP2X_TOOLCHAIN to the folder that holds bin/<prefix>g++ "
                      "(open2x: /opt/open2x/gcc-4.1.1-glibc-2.3.6)")
endif()
if(NOT GP2X_PREFIX)
  # The compiler's prefix from what is installed: the known ones first, then
  # whatever single g++ the folder holds.
  file(GLOB _gp2x_gxx RELATIVE ${GP2X_TOOLCHAIN}/bin ${GP2X_TOOLCHAIN}/bin/*-g++)
  foreach(prefix arm-open2x-linux- arm-linux-)
    if(${prefix}g++ IN_LIST _gp2x_gxx)
      set(GP2X_PREFIX ${prefix})
      break()
    endif()
  endforeach()
  list(LENGTH _gp2x_gxx _gp2x_count)
  if(NOT GP2X_PREFIX AND _gp2x_count EQUAL 1)
    string(REGEX REPLACE "g\\+\\+$" "" GP2X_PREFIX "${_gp2x_gxx}")
  endif()
  if(NOT GP2X_PREFIX)
    message(FATAL_ERROR "gp2x: cannot tell the compiler prefix from ${GP2X_TOOLCHAIN}/bin "
                        "(found: ${_gp2x_gxx}); set GP2X_PREFIX, e.g. arm-open2x-linux-")
  endif()
endif()
if(NOT EXISTS ${GP2X_TOOLCHAIN}/bin/${GP2X_PREFIX}g++)
  message(FATAL_ERROR "gp2x: ${GP2X_TOOLCHAIN}/bin/${GP2X_PREFIX}g++ does not exist")
endif()
if(NOT GP2X_SYSROOT)
  set(GP2X_SYSROOT ${GP2X_TOOLCHAIN})
endif()
if(NOT GP2X_PKG_CONFIG_LIBDIR)
  set(GP2X_PKG_CONFIG_LIBDIR "${GP2X_SYSROOT}/lib/pkgconfig:${GP2X_SYSROOT}/usr/lib/pkgconfig")
endif()
if(NOT GP2X_SDL_CONFIG)
  # Never the build machine's own sdl-config: only the console's packs.
  foreach(dir ${GP2X_SYSROOT}/bin ${GP2X_SYSROOT}/usr/bin ${GP2X_TOOLCHAIN}/bin)
    foreach(name sdl-config ${GP2X_PREFIX}sdl-config)
      if(NOT GP2X_SDL_CONFIG AND EXISTS ${dir}/${name})
        set(GP2X_SDL_CONFIG ${dir}/${name})
      endif()
    endforeach()
  endforeach()
endif()
if(NOT DEFINED GP2X_STATIC)
  set(GP2X_STATIC ON)
endif()
set(GP2X_TOOLCHAIN ${GP2X_TOOLCHAIN} CACHE PATH "GP2X toolchain folder")
set(GP2X_PREFIX ${GP2X_PREFIX} CACHE STRING "GP2X compiler prefix")
set(GP2X_SYSROOT ${GP2X_SYSROOT} CACHE PATH "Folder with the console's SDL 1.2 and SDL_image")
set(GP2X_SDL_CONFIG "${GP2X_SDL_CONFIG}" CACHE FILEPATH "The console's sdl-config, used when there is no sdl.pc")
set(GP2X_STATIC ${GP2X_STATIC} CACHE BOOL "Link the program statically")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GP2X_TOOLCHAIN GP2X_PREFIX GP2X_SYSROOT
     GP2X_SDL_CONFIG GP2X_PKG_CONFIG_LIBDIR GP2X_STATIC)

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

# The console's CPU: ARMv4T, no floating-point hardware.
set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t -mfloat-abi=soft -DZENTORA_CONSOLE -isystem ${GP2X_SYSROOT}/include -isystem ${GP2X_SYSROOT}/usr/include")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${GP2X_SYSROOT}/lib -Wl,--allow-shlib-undefined")
if(GP2X_STATIC)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -static")
  # Static SDL needs its own dependencies listed: take pkg-config's private libs.
  set(PKG_CONFIG_ARGN --static)
endif()

# The program only, and the card package.
set(ZENTORA_FOR_CONSOLE ON CACHE INTERNAL "Built for the GP2X console")
set(ZENTORA_TESTS OFF CACHE BOOL "Build the tests" FORCE)
set(ZENTORA_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
set(ZENTORA_HOST_CONSOLE OFF CACHE BOOL "Also build the console flavour for the host" FORCE)
