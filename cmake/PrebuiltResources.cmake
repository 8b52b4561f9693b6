# A build tree may take its generated resources and test fixtures from another, already built
# tree (PARLUNE_PREBUILT_RESOURCES, a build folder): the sanitizer build then compiles only what it
# runs instead of generating everything again at sanitizer speed.
set(PARLUNE_PREBUILT_RESOURCES "" CACHE PATH "Build tree whose generated resources and test fixtures to use")

# parlune_prebuilt_copy(<path relative to a build tree> <output variable>): a copy of the file of
# the prebuilt tree at the same place in this one, made at build time.
function(parlune_prebuilt_copy relative out)
  set(source "${PARLUNE_PREBUILT_RESOURCES}/${relative}")
  set(destination "${CMAKE_BINARY_DIR}/${relative}")
  add_custom_command(OUTPUT "${destination}"
    COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${destination}"
    DEPENDS "${source}"
    COMMENT "Taking ${relative} from the prebuilt tree"
    VERBATIM)
  set(${out} "${destination}" PARENT_SCOPE)
endfunction()
