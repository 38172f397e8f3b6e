# The Debian package: cpack -G DEB in a build configured for the system's
# places (scripts/ci-checks.sh package shows how):
#   cmake -S . -B build-deb -DCMAKE_INSTALL_PREFIX=/usr \
#         -DHOPGLOBE_DATA_DIR=/usr/share/hopglobe -DHOPGLOBE_LOCALE_DIR=/usr/share/locale
#   cmake --build build-deb && (cd build-deb && cpack -G DEB)
# The libraries the program links come from dpkg-shlibdeps; traceroute is
# what it runs.
set(CPACK_PACKAGE_NAME hopglobe)
set(CPACK_PACKAGE_VENDOR "hopglobe developers")
set(CPACK_PACKAGE_CONTACT "hopglobe developers <hopglobe-devel@lists.hopglobe.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows the route to a host on a rotatable 3-D globe")
# The summary is the synopsis line; this is the text below it.
set(CPACK_PACKAGE_DESCRIPTION
  "hopglobe runs traceroute (or reads a finished listing) and shows every hop
as a marker on a textured globe, joined by arcs along the great circle.
Hops are placed from personal, site-wide and NDG-format location databases,
a built-in table of places, IP geolocation databases and the country of the
host name's suffix; the user can correct a hop's position and add records.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "traceroute")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
