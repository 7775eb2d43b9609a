# The Debian package: `cpack -G DEB --config build/CPackConfig.cmake` packs
# what `cmake --install` puts under /usr. Only configuration happens here;
# nothing is added to the normal build.

include(GNUInstallDirs)

set(TAVLO_PACKAGE_MAINTAINER
  "Tavlo Media Player maintainers <maintainers@users.noreply.c-seed-620d3d24.example>"
  CACHE STRING "Maintainer field of the Debian package (Name <address>)")

# Debian wants a copyright file, a manual page for each command and, for a
# package without a Debian revision, the changelog as changelog.gz. Both
# compressed files are made with gzip -9 and without name or time stamp, so the
# package comes out the same whenever it is made.
function(tavlo_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  if(NOT EXISTS ${output} OR ${source} IS_NEWER_THAN ${output})
    get_filename_component(dir ${output} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${output} RESULT_VARIABLE failed)
    if(failed)
      file(REMOVE ${output})
      message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
  endif()
endfunction()

set(changelog ${CMAKE_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^tavlo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog must start with an entry for ${PROJECT_VERSION}: ${changelog_top}")
endif()
tavlo_gzip(${changelog} ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
tavlo_gzip(${CMAKE_SOURCE_DIR}/packaging/tavlo.1 ${CMAKE_BINARY_DIR}/packaging/tavlo.1.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavlo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tavlo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavlo Media Player developers")
set(CPACK_PACKAGE_CONTACT "${TAVLO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop media player for audio, video, discs and streams")
set(CPACK_PACKAGE_DESCRIPTION "\
Tavlo plays local audio and video files, DVDs, Blu-ray folders, audio CDs
and network streams, and keeps any number of named playlists that survive
restarts. Around playback it offers an 18-band equalizer with LV2 and LADSPA
effect plug-ins, a play queue, favourites and bookmarks, subtitles,
snapshots, a sleep timer, tag reading and editing, playlist import and
export, and a user interface translated through language files.
.
The tavlo command also lists the entries that files and folders would make,
without opening a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The packager's umask must not reach the modes the package installs with.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/normalize-modes.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the executables link come from dpkg-shlibdeps (FFmpeg, which
# the tavlo command opens by name, is linked by the player). The rest is
# loaded by name at run time: the elements the video engine builds its
# pipelines from (playbin and the converters from -base; the audio sink
# chooser, balance, deinterlacer and picture controls from -good; the reverb
# and DVD menus from -bad; DVD reading and MPEG-2 from -ugly; the X and GL
# video sinks and subtitle overlay from -x and -gl; most decoders from
# -libav), ALSA output where no sound server runs, and Qt's X11 platform
# plug-in, without which no window opens.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "\
gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, \
gstreamer1.0-plugins-ugly, gstreamer1.0-libav, gstreamer1.0-x, gstreamer1.0-gl, \
gstreamer1.0-alsa, qt6-qpa-plugins")
# Opening files and folders in other programs goes through the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

include(CPack)
