# The card package: `cmake --build B --target card` lays out in B/card/zentora
# exactly what goes on the SD card and zips that folder as
# B/zentora-VERSION-gp2x.zip (unzipped at the card's top it gives
# /mnt/sd/zentora/zentora.gpe with everything it reads beside it). A build
# the GP2X cannot start is refused, or packed as a stand-in (below).

# The version is the one the program shows as its title.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/platform/platform.cpp _title REGEX "\"ZENTORA [0-9][0-9.]*\"")
string(REGEX MATCH "ZENTORA ([0-9][0-9.]*)" _title "${_title}")
set(ZENTORA_VERSION ${CMAKE_MATCH_1})
if(NOT ZENTORA_VERSION)
  message(FATAL_ERROR "card: no \"ZENTORA n.n\" title found in src/platform/platform.cpp")
endif()

set(ZENTORA_CARD_FOLDER zentora)
set(ZENTORA_CARD_NAME zentora-${ZENTORA_VERSION}-gp2x)
set(ZENTORA_CARD_README ${CMAKE_BINARY_DIR}/card-readme.txt)
set(_card_readme_parts ${CMAKE_SOURCE_DIR}/docs/card-readme.txt)

# The console's Linux 2.4 starts only old-ABI ARM programs. A compiler that
# makes EABI ones (the stand-in toolchain of tools/arm/, around this
# machine's armel compiler) builds the same code, but its program cannot
# start on a GP2X: such a card is made only when asked for
# (-DGP2X_STANDIN_CARD=ON), and then its name, its folder and its read-me
# say that it is a stand-in.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dM -E -x c++ /dev/null
                OUTPUT_VARIABLE _card_macros ERROR_QUIET)
if(_card_macros MATCHES "__ARM_EABI__")
  if(NOT GP2X_STANDIN_CARD)
    add_custom_target(card
      COMMAND ${CMAKE_COMMAND} -E echo "card: ${CMAKE_CXX_COMPILER} makes EABI programs, which the GP2X cannot start: no card is made from a stand-in (configure with -DGP2X_STANDIN_CARD=ON to make one marked as a stand-in)"
      COMMAND ${CMAKE_COMMAND} -E false
      VERBATIM)
    return()
  endif()
  set(ZENTORA_CARD_FOLDER zentora-stand-in)
  set(ZENTORA_CARD_NAME zentora-${ZENTORA_VERSION}-STAND-IN-not-for-gp2x)
  set(_card_readme_parts ${CMAKE_SOURCE_DIR}/docs/card-standin-notice.txt ${_card_readme_parts})
endif()

# The read-me is opened on a PC as often as on the console: written with a
# byte order mark and CR LF line ends, so Windows' editors take it for UTF-8
# and show its lines (the sources keep plain UTF-8 with LF).
string(ASCII 239 187 191 _card_text)
foreach(part ${_card_readme_parts})
  file(READ ${part} _card_part)
  string(APPEND _card_text "${_card_part}")
endforeach()
string(REPLACE "\r\n" "\n" _card_text "${_card_text}")
string(REPLACE "\n" "\r\n" _card_text "${_card_text}")
file(WRITE ${ZENTORA_CARD_README} "${_card_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_card_readme_parts})

set(ZENTORA_CARD_DIR ${CMAKE_BINARY_DIR}/card/${ZENTORA_CARD_FOLDER})
set(ZENTORA_CARD_ZIP ${CMAKE_BINARY_DIR}/${ZENTORA_CARD_NAME}.zip)
if(CMAKE_STRIP)
  set(_card_strip ${CMAKE_STRIP} ${ZENTORA_CARD_DIR}/zentora.gpe)
  set(_card_strip_view ${CMAKE_STRIP} ${ZENTORA_CARD_DIR}/${ZENTORA_VIEWER_FILE})
else()
  set(_card_strip ${CMAKE_COMMAND} -E true)
  set(_card_strip_view ${CMAKE_COMMAND} -E true)
endif()
add_custom_target(card
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/card ${ZENTORA_CARD_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZENTORA_CARD_DIR}/skin
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zentora> ${ZENTORA_CARD_DIR}/zentora.gpe
  COMMAND ${_card_strip}
  # The viewer that extdata.dat names: beside ZENTORA, found in its folder.
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zentora_view> ${ZENTORA_CARD_DIR}/${ZENTORA_VIEWER_FILE}
  COMMAND ${_card_strip_view}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/zentora.png ${ZENTORA_CARD_DIR}/zentora.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/font.dat ${ZENTORA_CARD_DIR}/font.dat
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/halfwidth.dat ${ZENTORA_CARD_DIR}/halfwidth.dat
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/extdata.dat ${ZENTORA_CARD_DIR}/extdata.dat
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/FONT-LICENSE ${ZENTORA_CARD_DIR}/FONT-LICENSE
  COMMAND ${CMAKE_COMMAND} -E copy ${ZENTORA_CARD_README} ${ZENTORA_CARD_DIR}/readme.txt
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/skin ${ZENTORA_CARD_DIR}/skin
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/card ${CMAKE_COMMAND} -E tar cf ${ZENTORA_CARD_ZIP} --format=zip ${ZENTORA_CARD_FOLDER}
  DEPENDS zentora zentora_view
  BYPRODUCTS ${ZENTORA_CARD_ZIP}
  COMMENT "Card package ${ZENTORA_CARD_ZIP}"
  VERBATIM)
