# Run at the end of `cmake --install`: tells the desktop about the new entry
# and icon at once, with the tools it reads them through, where they exist.
# A staged install (DESTDIR, as packages are built) leaves this to the
# package's own triggers.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
set(share "${CMAKE_INSTALL_PREFIX}/share")
find_program(update_desktop_database update-desktop-database)
if(update_desktop_database)
    execute_process(COMMAND "${update_desktop_database}" -q "${share}/applications")
endif()
# The icon theme is read through icon-theme.cache where there is one, and
# a cache that is not brought up to date would hide the new icon; without a
# cache the folders are scanned and a newer folder time is enough, so none is
# made where there was none.
set(hicolor "${share}/icons/hicolor")
find_program(gtk_update_icon_cache gtk-update-icon-cache)
if(EXISTS "${hicolor}/icon-theme.cache" AND gtk_update_icon_cache)
    execute_process(COMMAND "${gtk_update_icon_cache}" -q -t -f "${hicolor}")
elseif(IS_DIRECTORY "${hicolor}")
    file(TOUCH_NOCREATE "${hicolor}")
endif()
