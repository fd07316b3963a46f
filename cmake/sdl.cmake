# SDL 1.2, SDL_image 1.2 and zlib (which SDL_image's PNG decoder uses too;
# the glyph atlas is inflated with it directly, row by row) as the target
# PkgConfig::SDL: from their .pc files where the libraries ship them (Debian,
# some console packs), else from the console pack's sdl-config with
# SDL_image's library and zlib found beside SDL's (the open2x and devkitGP2X
# packs have sdl-config but no .pc files).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(SDL QUIET IMPORTED_TARGET sdl SDL_image)
endif()
if(TARGET PkgConfig::SDL)
  # zlib from its own .pc, else beside SDL's library (older zlibs have none).
  pkg_check_modules(ZENTORA_ZLIB QUIET IMPORTED_TARGET zlib)
  if(TARGET PkgConfig::ZENTORA_ZLIB)
    set_property(TARGET PkgConfig::SDL APPEND PROPERTY INTERFACE_LINK_LIBRARIES PkgConfig::ZENTORA_ZLIB)
  else()
    find_library(ZENTORA_ZLIB_LIBRARY NAMES z HINTS ${SDL_LIBRARY_DIRS})
    find_path(ZENTORA_ZLIB_INCLUDE NAMES zlib.h HINTS ${SDL_INCLUDE_DIRS})
    if(NOT ZENTORA_ZLIB_LIBRARY OR NOT ZENTORA_ZLIB_INCLUDE)
      message(FATAL_ERROR "zlib not found: no zlib.pc for pkg-config, and no libz and zlib.h beside SDL")
    endif()
    set_property(TARGET PkgConfig::SDL APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${ZENTORA_ZLIB_LIBRARY})
    set_property(TARGET PkgConfig::SDL APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${ZENTORA_ZLIB_INCLUDE})
  endif()
  return()
endif()

if(ZENTORA_FOR_CONSOLE)
  set(_sdl_config "${GP2X_SDL_CONFIG}")
else()
  find_program(_sdl_config NAMES sdl-config)
endif()
if(NOT _sdl_config OR NOT EXISTS "${_sdl_config}")
  message(FATAL_ERROR "SDL 1.2 not found: no sdl.pc and SDL_image.pc for pkg-config, and no sdl-config"
                      " (console: set GP2X_SDL_CONFIG to the library pack's sdl-config)")
endif()
if(ZENTORA_FOR_CONSOLE AND GP2X_STATIC)
  set(_sdl_libs_arg --static-libs)
else()
  set(_sdl_libs_arg --libs)
endif()
execute_process(COMMAND sh "${_sdl_config}" --cflags OUTPUT_VARIABLE _sdl_cflags
                RESULT_VARIABLE _sdl_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _sdl_rc EQUAL 0)
  message(FATAL_ERROR "${_sdl_config} --cflags failed")
endif()
execute_process(COMMAND sh "${_sdl_config}" ${_sdl_libs_arg} OUTPUT_VARIABLE _sdl_ldflags
                RESULT_VARIABLE _sdl_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _sdl_rc EQUAL 0 OR _sdl_ldflags STREQUAL "")
  # Old sdl-config scripts know --libs only.
  execute_process(COMMAND sh "${_sdl_config}" --libs OUTPUT_VARIABLE _sdl_ldflags
                  RESULT_VARIABLE _sdl_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _sdl_rc EQUAL 0)
    message(FATAL_ERROR "${_sdl_config} --libs failed")
  endif()
endif()
separate_arguments(_sdl_cflags UNIX_COMMAND "${_sdl_cflags}")
separate_arguments(_sdl_ldflags UNIX_COMMAND "${_sdl_ldflags}")

set(_sdl_includes "")
set(_sdl_defines "")
set(_sdl_options "")
foreach(flag ${_sdl_cflags})
  if(flag MATCHES "^-I(.+)$")
    # sdl-config names include/SDL; the sources include <SDL/SDL.h>.
    list(APPEND _sdl_includes ${CMAKE_MATCH_1})
    get_filename_component(_parent ${CMAKE_MATCH_1} DIRECTORY)
    list(APPEND _sdl_includes ${_parent})
  elseif(flag MATCHES "^-D(.+)$")
    list(APPEND _sdl_defines ${CMAKE_MATCH_1})
  else()
    list(APPEND _sdl_options ${flag})
  endif()
endforeach()
set(_sdl_libdirs "")
set(_sdl_link_options "")
set(_sdl_link_libs "")
foreach(flag ${_sdl_ldflags})
  if(flag MATCHES "^-L(.+)$")
    list(APPEND _sdl_libdirs ${CMAKE_MATCH_1})
  elseif(flag MATCHES "^-l")
    list(APPEND _sdl_link_libs ${flag})
  else()
    list(APPEND _sdl_link_options ${flag})
  endif()
endforeach()

# SDL_image has no config script: its library sits beside SDL's. A static
# link also needs the image libraries it was built with, each one that the
# pack holds (PNG is the one ZENTORA reads), users before what they use.
set(_sdl_saved_suffixes ${CMAKE_FIND_LIBRARY_SUFFIXES})
if(ZENTORA_FOR_CONSOLE AND GP2X_STATIC)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()
find_library(ZENTORA_SDL_IMAGE_LIBRARY NAMES SDL_image HINTS ${_sdl_libdirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(ZENTORA_SDL_IMAGE_INCLUDE NAMES SDL/SDL_image.h HINTS ${_sdl_includes} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZENTORA_SDL_IMAGE_LIBRARY OR NOT ZENTORA_SDL_IMAGE_INCLUDE)
  message(FATAL_ERROR "SDL_image 1.2 not found beside SDL (libraries in ${_sdl_libdirs}, headers in ${_sdl_includes})")
endif()
set(_sdl_image_deps "")
if(ZENTORA_FOR_CONSOLE AND GP2X_STATIC)
  foreach(lib tiff png jpeg)
    find_library(ZENTORA_SDL_IMAGE_${lib} NAMES ${lib} HINTS ${_sdl_libdirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(ZENTORA_SDL_IMAGE_${lib})
      list(APPEND _sdl_image_deps ${ZENTORA_SDL_IMAGE_${lib}})
    endif()
  endforeach()
endif()
# zlib, which ZENTORA calls itself, last: every library before it may use it.
find_library(ZENTORA_ZLIB_LIBRARY NAMES z HINTS ${_sdl_libdirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(ZENTORA_ZLIB_INCLUDE NAMES zlib.h HINTS ${_sdl_includes} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZENTORA_ZLIB_LIBRARY OR NOT ZENTORA_ZLIB_INCLUDE)
  message(FATAL_ERROR "zlib not found beside SDL (libraries in ${_sdl_libdirs}, headers in ${_sdl_includes})")
endif()
list(APPEND _sdl_image_deps ${ZENTORA_ZLIB_LIBRARY})
list(APPEND _sdl_includes ${ZENTORA_ZLIB_INCLUDE})
set(CMAKE_FIND_LIBRARY_SUFFIXES ${_sdl_saved_suffixes})

add_library(PkgConfig::SDL INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_sdl_includes}"
  INTERFACE_COMPILE_DEFINITIONS "${_sdl_defines}"
  INTERFACE_COMPILE_OPTIONS "${_sdl_options}"
  INTERFACE_LINK_DIRECTORIES "${_sdl_libdirs}"
  INTERFACE_LINK_OPTIONS "${_sdl_link_options}"
  INTERFACE_LINK_LIBRARIES "${ZENTORA_SDL_IMAGE_LIBRARY};${_sdl_image_deps};${_sdl_link_libs};-lm")
message(STATUS "SDL from ${_sdl_config}: ${_sdl_cflags} ${_sdl_ldflags}; SDL_image: ${ZENTORA_SDL_IMAGE_LIBRARY}; zlib: ${ZENTORA_ZLIB_LIBRARY}")
