# JUCE modules from Debian's juce-modules-source, compiled once into one static library.
set(JUCE_MODULES_DIR /usr/share/juce/modules)
set(PARLUNE_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
  juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
  juce_audio_utils juce_osc juce_cryptography)

set(wrappers "")
foreach(m IN LISTS PARLUNE_JUCE_MODULES)
  set(w "${CMAKE_CURRENT_BINARY_DIR}/wrap_${m}.cpp")
  if(NOT EXISTS "${w}")
    file(WRITE "${w}" "#include <${m}/${m}.cpp>\n")
  endif()
  list(APPEND wrappers "${w}")
endforeach()

add_library(parlune_juce STATIC ${wrappers})
target_include_directories(parlune_juce SYSTEM PUBLIC "${JUCE_MODULES_DIR}")
foreach(m IN LISTS PARLUNE_JUCE_MODULES)
  target_compile_definitions(parlune_juce PUBLIC JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()
target_compile_definitions(parlune_juce PUBLIC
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
pkg_check_modules(JUCE_DEPS REQUIRED IMPORTED_TARGET
  alsa freetype2 fontconfig libcurl libpng libjpeg zlib flac vorbis vorbisenc vorbisfile ogg)
find_package(Threads REQUIRED)
target_link_libraries(parlune_juce PUBLIC PkgConfig::JUCE_DEPS Threads::Threads ${CMAKE_DL_LIBS} rt)
target_include_directories(parlune_juce SYSTEM PRIVATE ${JUCE_DEPS_INCLUDE_DIRS})
