# SDL 1.2, SDL_image 1.2 and the image libraries as the target PkgConfig::SDL,
# and libpng, libjpeg and zlib (which SDL_image decodes with, and which
# ZENTORA and its viewer call themselves) as ZENTORA_IMAGE_LIBRARIES: a target
# name to link against, carrying their headers' folders.
#
# Where they come from: their .pc files where the libraries ship them (Debian,
# some console packs), else the console pack's sdl-config with SDL_image's
# library and the image libraries found beside SDL's (the open2x and
# devkitGP2X packs have sdl-config but no .pc files).
#
# The console's static link (GP2X_STATIC) takes every library as its .a file,
# users before what they use: SDL_image, then libpng, libjpeg and zlib (its
# .pc has no Libs.private naming them), then SDL and what SDL needs. A static
# library that is missing stops the configuration, naming the file, rather
# than the link later.
find_package(PkgConfig QUIET)
set(_zentora_static OFF)
if(ZENTORA_FOR_CONSOLE AND GP2X_STATIC)
  set(_zentora_static ON)
endif()

# Finds library NAME (first of the names given) in DIRS only; the static link
# takes .a files only. Sets VAR to the file, or to VAR-NOTFOUND.
function(_zentora_find_lib var dirs)
  set(_saved ${CMAKE_FIND_LIBRARY_SUFFIXES})
  if(_zentora_static)
    set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  endif()
  find_library(${var} NAMES ${ARGN} HINTS ${dirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  set(CMAKE_FIND_LIBRARY_SUFFIXES ${_saved})
endfunction()

# A static link line from pkg-config's -L folders and -l names: each name the
# pack's folders hold becomes its .a file; the others (the C library's parts:
# pthread, m, dl, rt) stay -l names for the linker to take from the toolchain.
function(_zentora_static_line out prefix dirs names)
  set(line "")
  foreach(name ${names})
    string(MAKE_C_IDENTIFIER "${name}" id)
    _zentora_find_lib(ZENTORA_STATIC_${prefix}_${id} "${dirs}" ${name})
    if(ZENTORA_STATIC_${prefix}_${id})
      list(APPEND line ${ZENTORA_STATIC_${prefix}_${id}})
    else()
      list(APPEND line -l${name})
    endif()
  endforeach()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

set(_sdl_found_by "")
set(_sdl_includes "")
set(_sdl_defines "")
set(_sdl_options "")
set(_sdl_libdirs "")
set(_sdl_link_options "")
set(_sdl_link_libs "")  # SDL's own libraries and what they need, after SDL_image
set(_sdl_image_lib "")

if(PKG_CONFIG_FOUND)
  pkg_check_modules(SDL QUIET sdl SDL_image)
endif()
if(SDL_FOUND)
  set(_sdl_found_by "pkg-config (sdl.pc, SDL_image.pc)")
  set(_sdl_includes ${SDL_INCLUDE_DIRS})
  foreach(dir ${SDL_INCLUDE_DIRS})
    # The sources include <SDL/SDL.h>; the .pc files name include/SDL.
    get_filename_component(_parent ${dir} DIRECTORY)
    list(APPEND _sdl_includes ${_parent})
  endforeach()
  set(_sdl_options ${SDL_CFLAGS_OTHER})
  if(_zentora_static)
    set(_sdl_libdirs ${SDL_STATIC_LIBRARY_DIRS})
    set(_names ${SDL_STATIC_LIBRARIES})
    set(_sdl_link_options ${SDL_STATIC_LDFLAGS_OTHER})
  else()
    set(_sdl_libdirs ${SDL_LIBRARY_DIRS})
    set(_names ${SDL_LIBRARIES})
    set(_sdl_link_options ${SDL_LDFLAGS_OTHER})
  endif()
else()
  if(ZENTORA_FOR_CONSOLE)
    set(_sdl_config "${GP2X_SDL_CONFIG}")
  else()
    find_program(_sdl_config NAMES sdl-config)
  endif()
  if(NOT _sdl_config OR NOT EXISTS "${_sdl_config}")
    message(FATAL_ERROR "SDL 1.2 not found: no sdl.pc and SDL_image.pc for pkg-config, and no sdl-config"
                        " (console: set GP2X_SDL_CONFIG to the library pack's sdl-config)")
  endif()
  set(_sdl_found_by "${_sdl_config}")
  if(_zentora_static)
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
  set(_names "")
  foreach(flag ${_sdl_ldflags})
    if(flag MATCHES "^-L(.+)$")
      list(APPEND _sdl_libdirs ${CMAKE_MATCH_1})
    elseif(flag MATCHES "^-l(.+)$")
      list(APPEND _names ${CMAKE_MATCH_1})
    else()
      list(APPEND _sdl_link_options ${flag})
    endif()
  endforeach()
endif()
# SDL's libraries by name (SDL_image is linked before them, below): their
# archives for a static link, else -l flags. SDL_image's library sits beside
# SDL's (it has no config script).
list(REMOVE_ITEM _names SDL_image)
if(_zentora_static)
  _zentora_static_line(_sdl_link_libs SDL "${_sdl_libdirs}" "${_names}")
else()
  foreach(name ${_names})
    list(APPEND _sdl_link_libs -l${name})
  endforeach()
endif()
_zentora_find_lib(ZENTORA_SDL_IMAGE_LIBRARY "${_sdl_libdirs}" SDL_image)
if(NOT ZENTORA_SDL_IMAGE_LIBRARY)
  if(SDL_FOUND AND NOT _zentora_static)
    # A .pc elsewhere than its library: the linker's search finds it.
    set(ZENTORA_SDL_IMAGE_LIBRARY -lSDL_image)
  else()
    if(_zentora_static)
      set(_want "libSDL_image.a")
    else()
      set(_want "libSDL_image")
    endif()
    message(FATAL_ERROR "SDL_image 1.2 not found: no ${_want} beside SDL in ${_sdl_libdirs}")
  endif()
endif()
find_path(ZENTORA_SDL_IMAGE_INCLUDE NAMES SDL/SDL_image.h HINTS ${_sdl_includes} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZENTORA_SDL_IMAGE_INCLUDE AND NOT SDL_FOUND)
  message(FATAL_ERROR "SDL_image 1.2 not found beside SDL: no SDL/SDL_image.h in ${_sdl_includes}")
endif()

# --- libpng, libjpeg, zlib: from their own .pc where there is one, else beside
# SDL's library (the static link: their .a files), else (a desktop) where the
# linker looks. Each is required: SDL_image's PNG and JPEG decoders, the
# viewer's and the glyph atlas's own calls need them.
set(_image_libs "")
set(_image_includes "")
set(_image_report "")
foreach(spec "png;libpng;png16 png15 png14 png12 png;png.h"
             "jpeg;libjpeg;jpeg;jpeglib.h"
             "z;zlib;z;zlib.h")
  list(GET spec 0 key)
  list(GET spec 1 pc)
  list(GET spec 2 names)
  list(GET spec 3 header)
  separate_arguments(names)
  string(TOUPPER ${key} KEY)
  set(_lib "")
  set(_dirs ${_sdl_libdirs})
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(ZENTORA_PC_${KEY} QUIET ${pc})
  endif()
  if(ZENTORA_PC_${KEY}_FOUND)
    list(APPEND _image_includes ${ZENTORA_PC_${KEY}_INCLUDE_DIRS})
    if(_zentora_static)
      # Only the library itself: what it needs (zlib, libm) is on the line anyway.
      list(PREPEND _dirs ${ZENTORA_PC_${KEY}_STATIC_LIBRARY_DIRS})
      list(GET ZENTORA_PC_${KEY}_LIBRARIES 0 _first)
      set(names ${_first})
    else()
      list(PREPEND _dirs ${ZENTORA_PC_${KEY}_LIBRARY_DIRS})
      list(GET ZENTORA_PC_${KEY}_LIBRARIES 0 _first)
      set(names ${_first} ${names})
    endif()
  endif()
  _zentora_find_lib(ZENTORA_IMAGE_${KEY}_LIBRARY "${_dirs}" ${names})
  if(ZENTORA_IMAGE_${KEY}_LIBRARY)
    set(_lib ${ZENTORA_IMAGE_${KEY}_LIBRARY})
  elseif(NOT ZENTORA_FOR_CONSOLE)
    # A desktop: the system's own, where the linker looks.
    find_library(ZENTORA_IMAGE_${KEY}_SYSTEM NAMES ${names})
    set(_lib ${ZENTORA_IMAGE_${KEY}_SYSTEM})
  endif()
  if(NOT _lib)
    if(_zentora_static)
      set(_want "a static ${pc} (lib${key}.a")
    else()
      set(_want "${pc} (lib${key}")
    endif()
    message(FATAL_ERROR "${_want}) not found: no ${pc}.pc for pkg-config, and none in ${_dirs}. "
                        "SDL_image decodes PNG and JPEG with it and ZENTORA calls it; install it into the library pack.")
  endif()
  list(APPEND _image_libs ${_lib})
  string(APPEND _image_report " ${pc}: ${_lib};")
  if(ZENTORA_FOR_CONSOLE)
    # Never this machine's own headers.
    set(_scope NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  else()
    set(_scope "")
  endif()
  find_path(ZENTORA_IMAGE_${KEY}_INCLUDE NAMES ${header} HINTS ${_image_includes} ${_sdl_includes} ${_scope})
  if(ZENTORA_IMAGE_${KEY}_INCLUDE)
    list(APPEND _image_includes ${ZENTORA_IMAGE_${KEY}_INCLUDE})
  elseif(ZENTORA_FOR_CONSOLE)
    message(FATAL_ERROR "${pc}'s header ${header} not found (looked in ${_image_includes} ${_sdl_includes})")
  endif()
endforeach()
list(REMOVE_DUPLICATES _image_includes)

if(NOT TARGET zentora_image_libraries)
  add_library(zentora_image_libraries INTERFACE IMPORTED)
endif()
set_target_properties(zentora_image_libraries PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_image_includes}"
  INTERFACE_LINK_LIBRARIES "${_image_libs}")
set(ZENTORA_IMAGE_LIBRARIES zentora_image_libraries)

add_library(PkgConfig::SDL INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_sdl_includes};${_image_includes}"
  INTERFACE_COMPILE_DEFINITIONS "${_sdl_defines}"
  INTERFACE_COMPILE_OPTIONS "${_sdl_options}"
  INTERFACE_LINK_DIRECTORIES "${_sdl_libdirs}"
  INTERFACE_LINK_OPTIONS "${_sdl_link_options}"
  INTERFACE_LINK_LIBRARIES "${ZENTORA_SDL_IMAGE_LIBRARY};${_image_libs};${_sdl_link_libs};-lm")
message(STATUS "SDL from ${_sdl_found_by}; SDL_image: ${ZENTORA_SDL_IMAGE_LIBRARY};${_image_report} "
               "SDL: ${_sdl_link_libs}")
