# The Debian package: `cmake --build build --target package` makes
# pinbloom_<version>_amd64.deb of everything `cmake --install` puts in place,
# under /usr, with its dependencies read from the libraries the programs link
# (dpkg-shlibdeps). The desktop's caches are refreshed by Debian's own
# triggers when the package is installed or removed, so the package ships
# none and runs no script of its own (CPack stages the files with DESTDIR,
# which refresh-caches.cmake leaves alone).
set(PINBLOOM_MAINTAINER "The Pinbloom team <team@pinbloom.org>")
set(PINBLOOM_RELEASE_DATE "Wed, 30 Dec 2026 12:00:00 +0000")
set(pkg_src ${CMAKE_SOURCE_DIR}/packaging)
set(pkg_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${pkg_out})

# Debian wants the manual pages and the changelog compressed, without a time
# in the gzip header, so that the same sources make the same package. The
# team packages its own program, so the package is a native one (no Debian
# revision) and its one changelog is "changelog.gz".
configure_file(${pkg_src}/changelog.in ${pkg_out}/changelog @ONLY)
set(compressed)
foreach(plain ${pkg_src}/pinbloom.1 ${pkg_src}/pinbloom-tool.1 ${pkg_out}/changelog)
    get_filename_component(name ${plain} NAME)
    add_custom_command(OUTPUT ${pkg_out}/${name}.gz
        COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${plain} ${pkg_out}/${name}.gz
        DEPENDS ${plain}
        VERBATIM)
    list(APPEND compressed ${pkg_out}/${name}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${compressed})
install(FILES ${pkg_out}/pinbloom.1.gz ${pkg_out}/pinbloom-tool.1.gz DESTINATION share/man/man1)
install(FILES ${pkg_src}/copyright ${pkg_out}/changelog.gz DESTINATION share/doc/pinbloom)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pinbloom)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pinbloom team")
set(CPACK_PACKAGE_CONTACT "${PINBLOOM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make portraits of your own original characters")
set(CPACK_PACKAGE_DESCRIPTION
    "Pinbloom is a desktop app, all in Simplified Chinese, for making portraits\n"
    "of original characters (OC): a variant for every part, sliders, hair\n"
    "colour and ink on any layer. A portrait is saved as an editable PNG, an\n"
    "ordinary picture that carries the look inside, so that opening it again\n"
    "restores the look. pinbloom-tool checks, embeds, extracts and renders\n"
    "looks from a shell.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pinbloom.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries: the interface's CJK font, without which every label
# draws as boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
# Emoji in names, and Qt's Chinese for the file and colour dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, qt6-translations-l10n")
include(CPack)
