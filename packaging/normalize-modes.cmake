# Runs on the staged files before CPack packs them: whatever umask the packager
# works under, directories install as 0755 and nothing is writable but by root.
execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -type d -exec chmod 0755 {} +
  RESULT_VARIABLE dirs_failed)
execute_process(COMMAND chmod -R go-w "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" RESULT_VARIABLE files_failed)
if(dirs_failed OR files_failed)
  message(FATAL_ERROR "could not set the modes of the staged files in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
