# JUCE modules from Debian's juce-modules-source, one static library per module
# (parlune_juce_core, parlune_juce_graphics, ...), each compiled once with the same global
# definitions, so a target links only the modules it uses: the resource generators need just the
# graphics and what it rests on, and do not wait for the whole framework. parlune_juce is all of
# them, for the layers.
set(JUCE_MODULES_DIR /usr/share/juce/modules)

# The definitions every module and every user of the framework shares.
add_library(parlune_juce_settings INTERFACE)
target_include_directories(parlune_juce_settings SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions(parlune_juce_settings INTERFACE
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_JACK=1
  JUCE_JACK_CLIENT_NAME="Parlune"
  JUCE_ALSA=1
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
  $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(JUCE_CORE_DEPS REQUIRED IMPORTED_TARGET libcurl zlib)
pkg_check_modules(JUCE_GRAPHICS_DEPS REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng libjpeg)
pkg_check_modules(JUCE_AUDIO_DEVICES_DEPS REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(JUCE_AUDIO_FORMATS_DEPS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

# Every module is declared available everywhere, so that all of them see one configuration.
set(PARLUNE_JUCE_MODULES "")

# parlune_juce_module(<module> [NEEDS <modules>...] [LIBS <libraries>...])
function(parlune_juce_module m)
  cmake_parse_arguments(ARG "" "" "NEEDS;LIBS" ${ARGN})
  set(w "${CMAKE_CURRENT_BINARY_DIR}/wrap_${m}.cpp")
  if(NOT EXISTS "${w}")
    file(WRITE "${w}" "#include <${m}/${m}.cpp>\n")
  endif()
  add_library(parlune_${m} STATIC "${w}")
  list(TRANSFORM ARG_NEEDS PREPEND parlune_)
  target_link_libraries(parlune_${m} PUBLIC parlune_juce_settings ${ARG_NEEDS} ${ARG_LIBS})
  target_compile_definitions(parlune_juce_settings INTERFACE JUCE_MODULE_AVAILABLE_${m}=1)
  set(PARLUNE_JUCE_MODULES ${PARLUNE_JUCE_MODULES} ${m} PARENT_SCOPE)
endfunction()

parlune_juce_module(juce_core LIBS PkgConfig::JUCE_CORE_DEPS Threads::Threads ${CMAKE_DL_LIBS} rt)
parlune_juce_module(juce_events NEEDS juce_core)
parlune_juce_module(juce_data_structures NEEDS juce_events)
parlune_juce_module(juce_graphics NEEDS juce_events LIBS PkgConfig::JUCE_GRAPHICS_DEPS)
parlune_juce_module(juce_gui_basics NEEDS juce_graphics juce_data_structures)
parlune_juce_module(juce_gui_extra NEEDS juce_gui_basics)
# With gui_extra available, gui_basics' Linux windowing calls its XEmbed support: a cycle, which
# the linker gets by the two libraries repeated.
target_link_libraries(parlune_juce_gui_basics PUBLIC parlune_juce_gui_extra)
parlune_juce_module(juce_audio_basics NEEDS juce_core)
parlune_juce_module(juce_audio_devices NEEDS juce_audio_basics juce_events LIBS PkgConfig::JUCE_AUDIO_DEVICES_DEPS)
parlune_juce_module(juce_audio_formats NEEDS juce_audio_basics LIBS PkgConfig::JUCE_AUDIO_FORMATS_DEPS)
parlune_juce_module(juce_audio_processors NEEDS juce_gui_extra juce_audio_basics)
parlune_juce_module(juce_audio_utils NEEDS juce_audio_processors juce_audio_formats juce_audio_devices)
parlune_juce_module(juce_osc NEEDS juce_events)
parlune_juce_module(juce_cryptography NEEDS juce_core)

add_library(parlune_juce INTERFACE)
list(TRANSFORM PARLUNE_JUCE_MODULES PREPEND parlune_ OUTPUT_VARIABLE all_modules)
target_link_libraries(parlune_juce INTERFACE ${all_modules})

# Precompiled framework headers: one precompiled header built once (on parlune_framework_pch)
# and reused by every framework-using target. Off by default: with gcc 12 the header set
# precompiles to about 330 MB, which every source loads and ccache hashes again, and a source
# compiled with it took longer than one parsing the headers itself. Sources include what they
# use either way. gcc refuses a precompiled header made with other -fpic/-fpie settings, so every
# source of the tree is compiled with -fPIC (see the top CMakeLists.txt).
option(PARLUNE_PCH "Use precompiled framework headers" OFF)
set(PARLUNE_FRAMEWORK_PCH_HEADERS
  <juce_core/juce_core.h>
  <juce_events/juce_events.h>
  <juce_data_structures/juce_data_structures.h>
  <juce_graphics/juce_graphics.h>
  <juce_gui_basics/juce_gui_basics.h>
  <juce_audio_basics/juce_audio_basics.h>
  <juce_audio_devices/juce_audio_devices.h>)
if(PARLUNE_PCH)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/framework_pch.cpp" "// Hosts the precompiled framework headers.\n")
  add_library(parlune_framework_pch OBJECT "${CMAKE_CURRENT_BINARY_DIR}/framework_pch.cpp")
  target_link_libraries(parlune_framework_pch PRIVATE parlune_juce_settings)
  target_precompile_headers(parlune_framework_pch PRIVATE ${PARLUNE_FRAMEWORK_PCH_HEADERS})
endif()

# Unity builds of the framework-using targets: most of a framework-using source's compile time is
# parsing the framework's headers (a short panel source preprocesses to over 100,000 lines), so
# compiling its sources in batches parses them once per batch instead of once per source. Batches
# stay small enough to keep both cores busy and a one-file change cheap.
option(PARLUNE_UNITY "Compile framework-using targets in batches of sources" ON)
set(PARLUNE_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")

# Makes a framework-using target compile with the precompiled framework headers or in batches.
function(parlune_use_framework_pch target)
  if(PARLUNE_PCH)
    target_precompile_headers(${target} REUSE_FROM parlune_framework_pch)
  endif()
  if(PARLUNE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PARLUNE_UNITY_BATCH})
    # A batch includes its sources, so gcc takes a test fixture in a source's anonymous namespace
    # for one from a header and warns for every test built on it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
