# The time every Windows program of this build says it was made: its header's link time
# stamp, and a signed release's signing time. It is SOURCE_DATE_EPOCH when the build is
# configured with one (tools/release.sh sets it to the commit's time); otherwise it is
# the time of the newest entry in resources/deb/changelog, as Debian's own package builds
# default it, so that an ordinary build is stamped with its version's date and the same
# sources always give the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TELLBOX_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    file(STRINGS ${PROJECT_SOURCE_DIR}/resources/deb/changelog signatures REGEX "^ -- ")
    list(GET signatures 0 newest)
    string(REGEX REPLACE "^ -- .*>  " "" newest_date "${newest}")
    execute_process(COMMAND date -u -d "${newest_date}" +%s
        OUTPUT_VARIABLE TELLBOX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT TELLBOX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "not a time in seconds since 1970: \"${TELLBOX_SOURCE_DATE_EPOCH}\"")
endif()
