# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged .deb contents: makes every
# directory 0755. The install creates them under the builder's umask, and the package
# must not depend on it. The files' own modes are set by the install rules.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
