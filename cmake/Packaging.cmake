# The Debian package: `cpack -G DEB` in the build folder makes jinnanghe_<version>_<arch>.deb,
# its dependencies found by dpkg-shlibdeps from what the executable links (Qt 6, SQLCipher).
set(CPACK_PACKAGE_NAME jinnanghe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "锦囊盒")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Memos, contacts, notes and web sites in one encrypted file")
set(CPACK_PACKAGE_DESCRIPTION "锦囊盒 keeps four books of personal records for one person - dated memos, an address book, knowledge notes and web sites - in one encrypted data file behind a login.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "jinnanghe developers <jinnanghe@localhost>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform plugin, a Chinese font, Qt's Chinese words, which the libraries only recommend,
# and fcitx5's plugin for Qt 6, without which fcitx5 types no Chinese into a Qt 6 program.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-qpa-plugins, fonts-wqy-zenhei | fonts-noto-cjk, qt6-translations-l10n, fcitx5-frontend-qt6")
set(CPACK_STRIP_FILES ON)
include(CPack)
