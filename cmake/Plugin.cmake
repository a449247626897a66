find_package(JUCE CONFIG REQUIRED)

# The plug-in formats, and corvalune_codec_libraries: what JUCE's audio and
# image codecs link against beyond what Debian's JUCE links itself.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsPlatform.cmake)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(AUDIO_CODECS REQUIRED IMPORTED_TARGET flac ogg vorbis vorbisenc vorbisfile)
    add_library(corvalune_codec_libraries INTERFACE)
    target_link_libraries(corvalune_codec_libraries INTERFACE PkgConfig::AUDIO_CODECS)
    set(corvalune_formats VST3 LV2 Standalone)
endif()

set(CORVALUNE_WEBSITE "https://larkspire.example" CACHE STRING "The maker's web page")
# The plug-in's identity, which hosts keep in every saved session: the LV2 URI
# (a name, not a web address, so that it outlives any site) and the
# manufacturer and plug-in codes, from which the VST3 class ids are made.
# Never change them; tests/host/IdentityTest.cpp holds them. (The framework
# warns when it configures that an LV2 URI should start with http: LV2 takes
# any URI, and a URN is the form that does not hang on a web site.)
set(CORVALUNE_LV2_URI "urn:larkspire:corvalune")

juce_add_plugin(Corvalune
    PRODUCT_NAME "Corvalune"
    COMPANY_NAME "Larkspire Sound"
    COMPANY_WEBSITE "${CORVALUNE_WEBSITE}"
    COMPANY_EMAIL ""
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE Lksd
    PLUGIN_CODE Cvlu
    FORMATS ${corvalune_formats}
    VST3_CATEGORIES Fx Reverb
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    LV2URI "${CORVALUNE_LV2_URI}")

file(GLOB corvalune_plugin_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/plugin/*.cpp
    ${CMAKE_SOURCE_DIR}/editor/*.cpp
    ${CMAKE_SOURCE_DIR}/widgets/*.cpp)
# The parameter table belongs to the core library.
list(REMOVE_ITEM corvalune_plugin_sources ${CMAKE_SOURCE_DIR}/plugin/ParameterTable.cpp)
target_sources(Corvalune PRIVATE ${corvalune_plugin_sources})

# Embedded artwork and fonts, once they exist.
file(GLOB corvalune_resources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/*.png
    ${CMAKE_SOURCE_DIR}/resources/*.ttf)
if(corvalune_resources)
    juce_add_binary_data(CorvaluneResources NAMESPACE BinaryData SOURCES ${corvalune_resources})
    target_link_libraries(Corvalune PUBLIC CorvaluneResources)
endif()

target_compile_definitions(Corvalune
    PUBLIC
        # Debian's packaging defines the LV2 URI as the bare product name
        # unless it is given here.
        JucePlugin_LV2URI="${CORVALUNE_LV2_URI}"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_link_libraries(Corvalune
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        corvalune_core
        corvalune_codec_libraries
        juce::juce_recommended_config_flags)

target_include_directories(Corvalune PUBLIC ${CMAKE_SOURCE_DIR})

# Our own sources get the strict warning set and no contraction; JUCE's module
# sources keep their options.
set_source_files_properties(${corvalune_plugin_sources} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-Wshadow;-Wnon-virtual-dtor;-Werror;${corvalune_exact_arithmetic}")

# The factory bank, which the plug-in writes into a preset folder it creates.
file(GLOB corvalune_factory_presets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/presets/*.xml)
juce_add_binary_data(CorvaluneFactoryPresets
    NAMESPACE FactoryPresetData
    HEADER_NAME FactoryPresetData.h
    SOURCES ${corvalune_factory_presets})
target_link_libraries(Corvalune PRIVATE CorvaluneFactoryPresets)

# Programs and tests that run the plug-in's code link its shared-code library
# and see the same module headers and settings, without compiling JUCE again.
function(corvalune_use_shared_code target)
    target_link_libraries(${target} PRIVATE Corvalune corvalune_warnings)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Corvalune,INCLUDE_DIRECTORIES>
        ${JUCE_MODULES_DIR})
endfunction()

add_subdirectory(${CMAKE_SOURCE_DIR}/tools ${CMAKE_BINARY_DIR}/tools)

if(NOT WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/LinuxInstall.cmake)
endif()

# The LV2 bundle's Turtle files, written again after the framework's own step
# (which ran in the builder's home folder): the same on every machine, the
# factory bank as presets, and data that lv2_validate accepts. The library is
# linked again when a preset or the step itself changes, so the data follows.
# Windows has no LV2 build: nothing of this there.
if(NOT TARGET Corvalune_LV2)
    return()
endif()
add_dependencies(Corvalune_LV2 corvalune-lv2-data)
add_custom_command(TARGET Corvalune_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND}
        -DHELPER=$<TARGET_FILE:juce_lv2_helper>
        -DDATA_TOOL=$<TARGET_FILE:corvalune-lv2-data>
        -DLIBRARY=$<TARGET_FILE:Corvalune_LV2>
        -DPRESETS=${CMAKE_SOURCE_DIR}/presets
        -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/lv2-empty-home
        -P ${CMAKE_SOURCE_DIR}/cmake/Lv2BundleData.cmake
    VERBATIM)
set_property(TARGET Corvalune_LV2 APPEND PROPERTY LINK_DEPENDS
    ${corvalune_factory_presets}
    ${CMAKE_SOURCE_DIR}/cmake/Lv2BundleData.cmake
    $<TARGET_FILE:corvalune-lv2-data>)
