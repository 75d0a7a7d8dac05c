# The time every Windows program of this build says it was made: its header's link time
# stamp, and a signed release's signing time. It is SOURCE_DATE_EPOCH when the build is
# configured with one (tools/release.sh sets it to the commit's time); otherwise it is
# the time of the newest entry in debian/changelog (cmake/DebianChangelog.cmake), as
# dpkg-buildpackage defaults it, so that an ordinary build is stamped with its version's
# date and the same sources always give the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TELLBOX_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    set(TELLBOX_SOURCE_DATE_EPOCH ${TELLBOX_CHANGELOG_EPOCH})
endif()
if(NOT TELLBOX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "not a time in seconds since 1970: \"${TELLBOX_SOURCE_DATE_EPOCH}\"")
endif()
