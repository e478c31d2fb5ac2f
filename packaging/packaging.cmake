# Installs Quorvel like a desktop program and packages it for Debian.
#
# Layout under the prefix:
#   lib/quorvel/quorvel               the executable (BUNDLE_DIR is its folder)
#   lib/quorvel/assets/ui/            the shipped images, found through BUNDLE_DIR
#   bin/quorvel                       relative symlink to the executable; the
#                                     program resolves /proc/self/exe, so
#                                     BUNDLE_DIR is lib/quorvel through it
#   share/applications/quorvel.desktop
#   share/icons/hicolor/<n>x<n>/apps/quorvel.png

set(QUORVEL_BUNDLE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorvel)

install(TARGETS quorvel RUNTIME DESTINATION ${QUORVEL_BUNDLE_DESTINATION})
install(DIRECTORY assets/ui DESTINATION ${QUORVEL_BUNDLE_DESTINATION}/assets)

# A symlink made here and installed as one (file(INSTALL) keeps links); being
# relative, it holds under any prefix and inside a package's staging folder.
file(RELATIVE_PATH _quorvel_link_target
     /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${QUORVEL_BUNDLE_DESTINATION}/quorvel)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/bin)
file(CREATE_LINK ${_quorvel_link_target} ${CMAKE_BINARY_DIR}/packaging/bin/quorvel SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/bin/quorvel DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES packaging/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The theme icons are scaled from the shipped application icon at build time.
set(_quorvel_icon_sizes 16 22 24 32 48 64 128 256)
set(_quorvel_icon_dir ${CMAKE_BINARY_DIR}/packaging/hicolor)
set(_quorvel_icons)
foreach(size IN LISTS _quorvel_icon_sizes)
  list(APPEND _quorvel_icons ${_quorvel_icon_dir}/${size}x${size}/apps/quorvel.png)
endforeach()
add_custom_command(
  OUTPUT ${_quorvel_icons}
  COMMAND make_icons ${CMAKE_SOURCE_DIR}/assets/ui/quorvel_appicon.png ${_quorvel_icon_dir}
  DEPENDS make_icons ${CMAKE_SOURCE_DIR}/assets/ui/quorvel_appicon.png
  COMMENT "Scaling the application icon to the theme sizes")
add_custom_target(quorvel_icons ALL DEPENDS ${_quorvel_icons})
install(DIRECTORY ${_quorvel_icon_dir} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Debian package: cpack -G DEB in the build folder. Library dependencies come
# from dpkg-shlibdeps; the web engine's helper process, the X11 platform
# plugin and the fonts are loaded at run time, so they are named here.
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Quorvel developers <quorvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small web browser without clutter")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel is a small desktop web browser on Qt WebEngine: tabs, a chosen search engine, a plain start page, page scripts that remove AI features and promotions from search pages, an EasyList ad blocker, history, bookmarks, private tabs and downloads.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolbar's lock and hourglass signs are outside the DejaVu fonts, hence
# Symbola.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6webenginecore6-bin, qt6-qpa-plugins, fonts-dejavu-core | fonts-liberation, fonts-symbola")
set(CPACK_DEBIAN_PACKAGE_PROVIDES "www-browser")
set(CPACK_STRIP_FILES ON)
include(CPack)
