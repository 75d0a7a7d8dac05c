# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): a zip entry's time is a
# DOS time, local time with no zone, which cpack takes from the time zone it runs in. In
# UTC the same sources give the same zip wherever it is made.
set(ENV{TZ} UTC0)
