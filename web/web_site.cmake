# The browser game: drumroll.js + drumroll.wasm + drumroll.data (the fonts), and the page
# around it in build-web/site: index.html, the web app manifest, the icon and the service
# worker that keeps every file for playing offline.
set(DEJAVU /usr/share/fonts/truetype/dejavu)
set_target_properties(drumroll PROPERTIES SUFFIX ".js")
file(GLOB WEB_APP_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/web/*.cpp)
target_sources(drumroll PRIVATE ${WEB_APP_SRC})
target_link_options(drumroll PRIVATE
  -O2
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','UTF8ToString']"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_drumroll.js"
  # The two DejaVu faces the text renderer reads, at the paths it reads them from.
  "SHELL:--preload-file ${DEJAVU}/DejaVuSans.ttf@${DEJAVU}/DejaVuSans.ttf"
  "SHELL:--preload-file ${DEJAVU}/DejaVuSans-Bold.ttf@${DEJAVU}/DejaVuSans-Bold.ttf")
set_property(TARGET drumroll APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/library_drumroll.js)

set(DRUMROLL_WEB_ICONS "" CACHE PATH "Folder with the game's icon as 192.png and 512.png (scripts/web draws them)")
file(GLOB SITE_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/site/*)
add_custom_target(drumroll_site ALL
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPAGE=${CMAKE_SOURCE_DIR}/web/site -DICONS=${DRUMROLL_WEB_ICONS}
    -DOUT=${CMAKE_BINARY_DIR}/site -P ${CMAKE_SOURCE_DIR}/web/make_site.cmake
  DEPENDS drumroll ${SITE_PAGE} ${CMAKE_SOURCE_DIR}/web/make_site.cmake
  COMMENT "Assembling the page in site/")
