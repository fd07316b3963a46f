# The card package: `cmake --build B --target card` lays out in B/card/zentora
# exactly what goes on the SD card and zips that folder as
# B/zentora-VERSION-gp2x.zip (unzipped at the card's top it gives
# /mnt/sd/zentora/zentora.gpe with everything it reads beside it).

# The version is the one the program shows as its title.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/platform/platform.cpp _title REGEX "\"ZENTORA [0-9][0-9.]*\"")
string(REGEX MATCH "ZENTORA ([0-9][0-9.]*)" _title "${_title}")
set(ZENTORA_VERSION ${CMAKE_MATCH_1})
if(NOT ZENTORA_VERSION)
  message(FATAL_ERROR "card: no \"ZENTORA n.n\" title found in src/platform/platform.cpp")
endif()

set(ZENTORA_CARD_DIR ${CMAKE_BINARY_DIR}/card/zentora)
set(ZENTORA_CARD_ZIP ${CMAKE_BINARY_DIR}/zentora-${ZENTORA_VERSION}-gp2x.zip)
if(CMAKE_STRIP)
  set(_card_strip ${CMAKE_STRIP} ${ZENTORA_CARD_DIR}/zentora.gpe)
  set(_card_strip_view ${CMAKE_STRIP} ${ZENTORA_CARD_DIR}/view.gpe)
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
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zentora_view> ${ZENTORA_CARD_DIR}/view.gpe
  COMMAND ${_card_strip_view}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/zentora.png ${ZENTORA_CARD_DIR}/zentora.png
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/font.dat ${ZENTORA_CARD_DIR}/font.dat
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/extdata.dat ${ZENTORA_CARD_DIR}/extdata.dat
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/FONT-LICENSE ${ZENTORA_CARD_DIR}/FONT-LICENSE
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/card-readme.txt ${ZENTORA_CARD_DIR}/readme.txt
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/skin ${ZENTORA_CARD_DIR}/skin
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/card ${CMAKE_COMMAND} -E tar cf ${ZENTORA_CARD_ZIP} --format=zip zentora
  DEPENDS zentora zentora_view
  BYPRODUCTS ${ZENTORA_CARD_ZIP}
  COMMENT "Card package ${ZENTORA_CARD_ZIP}"
  VERBATIM)
