# The Debian package: `cpack -G DEB` (or `cpack`) in a build folder makes
# quibkaraoke_<version>_<arch>.deb from the install rules, under /usr. The
# libraries the program links are found by dpkg-shlibdeps; what it only loads
# at run time (GStreamer plugins, the MIDI soundfont, the fonts its faces map
# to, Qt's X11 platform plugin) is listed here by hand, since no tool can see
# it. scripts/package.sh builds it with Debian's own compiler flags.

set(QUIB_PACKAGE_MAINTAINER "QUIB Karaoke developers <quibkaraoke@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(QUIB_PACKAGE_HOMEPAGE "https://example.org/quibkaraoke"
    CACHE STRING "Homepage field of the Debian package")

set(CPACK_PACKAGE_NAME quibkaraoke)
set(CPACK_PACKAGE_VENDOR "QUIB Karaoke developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${QUIB_PACKAGE_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The staging folders are made under the packager's umask; with 077 they
# would land in /usr closed to every user but root. Open them before packing.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/package-open-dirs.cmake)
file(WRITE ${PROJECT_BINARY_DIR}/package-open-dirs.cmake [=[
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(dirs ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
    list(APPEND dirs ${entry})
  endif()
endforeach()
file(CHMOD ${dirs} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUIB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUIB_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the project's description above it as the
# synopsis, and an empty line becomes the "." that separates paragraphs.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "When the desktop idles, the saver covers the screen, plays a song from the"
  "user's music folder (wav, mp3, mp2, ogg, wma, MIDI and MIDI karaoke) and"
  "shows its lyrics line by line, colouring each line piece by piece as it is"
  "sung. The words come from time-tagged lyrics files, LRC, UltraStar, ASS/SSA,"
  "MIDI lyric events or CD+G pictures. Behind them: star fields, lasers,"
  "ripples, a picture slideshow, film noise and bouncing mascots."
  ""
  "It runs from idle tools such as xss-lock or xidlehook, and as a display mode"
  "of XScreenSaver. A settings dialog chooses the song, the pictures and the"
  "effects; demo songs are included.")

# Loaded at run time, so invisible to dpkg-shlibdeps: the players and decoders
# of every music format, fluidsynth's MIDI decoder (in plugins-bad) and the
# General MIDI soundfont it reads by default, the audio outputs that
# autoaudiosink picks from, the fonts the lyric faces map to, and Qt's xcb
# platform plugin without which no window opens.
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-base"
  "gstreamer1.0-plugins-good"
  "gstreamer1.0-plugins-ugly"
  "gstreamer1.0-plugins-bad"
  "gstreamer1.0-libav"
  "gstreamer1.0-alsa"
  "gstreamer1.0-pulseaudio"
  "timgm6mb-soundfont | sf2-soundfont-gm"
  "fonts-ipafont-gothic"
  "fonts-wqy-microhei"
  "fonts-liberation"
  "fonts-comic-neue"
  "qt6-qpa-plugins")

# Debian wants a copyright file and a changelog in every package. They are
# packaging matter, so they live in a component of their own that a plain
# `cmake --install` leaves out and only the package takes in.
set(quib_doc_stage ${PROJECT_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${quib_doc_stage})
string(TIMESTAMP quib_year "%Y" UTC)
string(TIMESTAMP quib_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${quib_doc_stage}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quibkaraoke
Upstream-Contact: ${QUIB_PACKAGE_MAINTAINER}
Source: ${QUIB_PACKAGE_HOMEPAGE}

Files: *
Copyright: ${quib_year} The QUIB Karaoke developers
License: all-rights-reserved
 No licence has been chosen for the program yet. Until one is, all rights
 are reserved by the QUIB Karaoke developers. The program, its pictures and
 the demo songs with their lyrics and pictures were all made by them; no
 third-party code or content is included.
")
file(WRITE ${quib_doc_stage}/changelog
"quibkaraoke (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}: the saver, its settings dialog, its
    XScreenSaver display mode and the demo songs.

 -- ${QUIB_PACKAGE_MAINTAINER}  ${quib_changelog_date}
")
# -n: no name or time stamp in the gzip header, so the bytes depend on the
# text alone.
find_program(QUIB_GZIP gzip REQUIRED)
execute_process(COMMAND ${QUIB_GZIP} -9nc ${quib_doc_stage}/changelog
                OUTPUT_FILE ${quib_doc_stage}/changelog.gz RESULT_VARIABLE quib_gzip_result)
if(NOT quib_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip of the package changelog failed: ${quib_gzip_result}")
endif()
install(FILES ${quib_doc_stage}/copyright ${quib_doc_stage}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
# Everything a plain install takes, then the packaging component.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

# `make package_source` would otherwise sweep up every build folder.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/fuzz-corpus/")

include(CPack)

if(QUIB_TESTS)
  # The expected files are the install rules' own list, under /usr.
  add_test(NAME Package.DebBuildsAndLints
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check_deb.sh
                   ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
                   ${CMAKE_INSTALL_BINDIR}/quibkaraoke
                   ${CMAKE_INSTALL_DOCDIR}/copyright ${CMAKE_INSTALL_DOCDIR}/changelog.gz
                   ${QUIB_INSTALLED_FILES})
  set_tests_properties(Package.DebBuildsAndLints PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
