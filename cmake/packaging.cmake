# The Debian package, made with `cpack -G DEB` in a build folder (scripts/package.sh):
# tarnwick_<version>_<arch>.deb, its dependencies derived from the programs' libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
if(TARNWICK_EMAIL)
    set(CPACK_PACKAGE_CONTACT "The Tarnwick developers <${TARNWICK_EMAIL}>")
else()
    set(CPACK_PACKAGE_CONTACT "The Tarnwick developers")
endif()
if(TARNWICK_HOME_PAGE)
    set(CPACK_PACKAGE_HOMEPAGE_URL "${TARNWICK_HOME_PAGE}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader of winmail.dat (TNEF) attachments")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The program registers itself with these at start; the desktop still works without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "reader of winmail.dat (TNEF) attachments
 Some mail programs send attachments wrapped in a file named winmail.dat (a
 TNEF stream). Tarnwick opens it, or a whole e-mail that carries one, and shows
 the message body, the attached files, and contacts, events and tasks converted
 to vCard and iCalendar files.
 .
 The package holds the desktop program tarnwick and the command tarnwick-extract.")
include(CPack)
