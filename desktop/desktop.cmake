# The desktop integration of the app: the icon (drawn into PNG sizes by
# tools/icon-png, and built into the app for its window), the desktop entry
# and the AppStream file, all named by PINBLOOM_APP_ID. Included from
# app/CMakeLists.txt, so the icons are made in the app's own folder.
set(desktop_src ${CMAKE_SOURCE_DIR}/desktop)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(icon_pngs)
foreach(size 16 24 32 48 64 128 256 512)
    # The small sizes have their own drawing with fewer, heavier strokes.
    if(size LESS_EQUAL 24)
        set(source ${desktop_src}/icon-small.svg)
    else()
        set(source ${desktop_src}/icon.svg)
    endif()
    set(png ${icon_dir}/${size}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
        COMMAND icon-png ${source} ${size} ${png}
        DEPENDS icon-png ${source}
        VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps
        RENAME ${PINBLOOM_APP_ID}.png)
endforeach()
qt_add_resources(pinbloom app_icon PREFIX /icon BASE ${icon_dir} FILES ${icon_pngs})
install(FILES ${desktop_src}/icon.svg DESTINATION share/icons/hicolor/scalable/apps
    RENAME ${PINBLOOM_APP_ID}.svg)

configure_file(${desktop_src}/app.desktop.in ${PINBLOOM_APP_ID}.desktop @ONLY)
configure_file(${desktop_src}/app.metainfo.xml.in ${PINBLOOM_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PINBLOOM_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PINBLOOM_APP_ID}.metainfo.xml DESTINATION share/metainfo)
# Last, once the entry and the icons are in place.
install(SCRIPT ${desktop_src}/refresh-caches.cmake)
