# One library target per source folder, named parlune_<folder>, from every .cpp in the folder.
# A folder without sources yet is an interface target, so the layers above can already link it.
# Every include resolves from the repository root; which folder may include which is checked by
# scripts/check-layers, not by the targets.
# FRAMEWORK marks a layer that uses the framework: it compiles with the precompiled framework
# headers.
function(parlune_layer folder)
  cmake_parse_arguments(ARG "FRAMEWORK" "" "DEPENDS;EXCLUDE" ${ARGN})
  set(target parlune_${folder})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  foreach(x IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${x}$")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    target_compile_options(${target} PRIVATE ${PARLUNE_WARNINGS})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}" "${PARLUNE_GENERATED_DIR}")
    if(ARG_FRAMEWORK)
      parlune_use_framework_pch(${target})
    else()
      parlune_sanitized_core_optimization(${target})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}" "${PARLUNE_GENERATED_DIR}")
  endif()
endfunction()

# The sanitizer tree compiles the framework-free core (the signal processing that its tests and
# the program spend their time in) with -O1, as the sanitizers' own documentation advises: the
# same checks, at a third of the run time of unoptimized code.
function(parlune_sanitized_core_optimization target)
  if(PARLUNE_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()
