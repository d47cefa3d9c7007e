# The Debian package (`make deb`, or `cpack -G DEB` in the build folder): what
# `cmake --install` puts under /usr, with the run-time dependencies dpkg-shlibdeps finds in
# the programs plus what they load without linking it.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "txtsplitter")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "沐篱")
set(CPACK_PACKAGE_CONTACT "txtsplitter <${TXT_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split, merge and convert plain-text Chinese novels")
set(CPACK_PACKAGE_DESCRIPTION "沐篱Txt分割器 is a desktop utility for plain-text Chinese novels in
GBK, GB18030, Big5, UTF-8 or UTF-16, with a Simplified Chinese interface: it
splits a file by size or into a number of parts, splits a novel by chapter,
merges files, converts files between GBK, GB18030, Big5, UTF-8 and UTF-16,
replaces text in many files and adds lines at the start and end of many files.

The command-line program txtsplitter-cli offers the same tools to scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TXT_HOME_PAGE_ADDRESS}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the platform plugin (xcb, wayland) and its own Chinese texts at run time, the
# dialogs are laid out for WenQuanYi Micro Hei, and Qt opens links and folders (自动打开目录)
# with xdg-open: none of them is a linked library.
# The Simplified/Traditional conversion reads OpenCC's configurations and dictionaries,
# which the library's own package does not bring.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libopencc-data")
if(TXT_GUI)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "qt6-qpa-plugins, qt6-translations-l10n, fonts-wqy-microhei, xdg-utils, libopencc-data")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
