# The version the plug-in, its About text and its hosts must show: the
# project's, which lives in CMakeLists.txt alone.
set_property(SOURCE
        ${CMAKE_CURRENT_SOURCE_DIR}/plugin/ProcessorTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/editor/EditorTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/host/HostTest.cpp
    APPEND PROPERTY COMPILE_DEFINITIONS CORVALUNE_PROJECT_VERSION="${PROJECT_VERSION}")

# Tests that run the plug-in's own code (processor, state, render tool).
file(GLOB plugin_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plugin/*.cpp)
# The render tool's host driver serves the tests that act like a host.
add_executable(corvalune_plugin_tests ${plugin_test_sources}
    ${CMAKE_SOURCE_DIR}/tools/render/OfflineRenderer.cpp
    ${CMAKE_SOURCE_DIR}/tools/render/BlockPattern.cpp)
corvalune_use_shared_code(corvalune_plugin_tests)
# The factory bank is held to the analysis tool's measures.
target_link_libraries(corvalune_plugin_tests PRIVATE GTest::gtest corvalune_analysis)
# The factory bank's folder as the test program sees it: under Wine the
# build machine's root is drive Z:.
set(corvalune_test_preset_folder "${CMAKE_SOURCE_DIR}/presets")
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(corvalune_test_preset_folder "Z:${corvalune_test_preset_folder}")
endif()
target_compile_definitions(corvalune_plugin_tests PRIVATE
    CORVALUNE_RENDER_TOOL="$<TARGET_FILE:corvalune-render>"
    CORVALUNE_PRESET_FOLDER="${corvalune_test_preset_folder}")
add_dependencies(corvalune_plugin_tests corvalune-render)
corvalune_add_gtests(corvalune_plugin_tests DISCOVERY_TIMEOUT 120)

# The host-side test program: the built plug-in loaded through JUCE's plug-in
# hosting. The arguments are further compile definitions.
function(corvalune_add_host_test_program)
    juce_add_console_app(corvalune_host_tests PRODUCT_NAME "corvalune_host_tests")
    target_sources(corvalune_host_tests PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/host/HostTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/host/HostedTextTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/host/IdentityTest.cpp)
    target_compile_definitions(corvalune_host_tests PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        ${ARGN})
    target_link_libraries(corvalune_host_tests PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        corvalune_codec_libraries
        juce::juce_recommended_config_flags
        GTest::gtest)
endfunction()

# Windows: the rest of its tests run the built plug-in and tools under Wine.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsTests.cmake)
    return()
endif()

# A test program over the plug-in code with the shared main (JUCE set up, a
# scratch user folder); extra arguments go to gtest_discover_tests.
function(corvalune_add_plugin_test_program target sources)
    add_executable(${target} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/plugin/TestMain.cpp)
    corvalune_use_shared_code(${target})
    target_link_libraries(${target} PRIVATE GTest::gtest ${CMAKE_DL_LIBS})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 ${ARGN})
endfunction()

# Widget tests paint into images with the software renderer; editor tests
# drive components under a display (the test script starts Xvfb).
file(GLOB widget_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/widgets/*.cpp)
corvalune_add_plugin_test_program(corvalune_widget_tests "${widget_test_sources}")

file(GLOB editor_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp)
corvalune_add_plugin_test_program(corvalune_editor_tests "${editor_test_sources}" PROPERTIES RUN_SERIAL TRUE)
# Some editor tests open the built LV2 bundle in jalv on a display of their
# own and drive it with the X test extension.
find_package(X11 REQUIRED)
target_link_libraries(corvalune_editor_tests PRIVATE X11::X11 X11::Xtst)
target_compile_definitions(corvalune_editor_tests PRIVATE
    CORVALUNE_LV2_FOLDER="${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/LV2"
    CORVALUNE_LV2_URI="${CORVALUNE_LV2_URI}")
add_dependencies(corvalune_editor_tests Corvalune_LV2)

# Real-time safety: a counting allocator and mutex around processBlock.
corvalune_add_plugin_test_program(corvalune_realtime_tests
    "${CMAKE_CURRENT_SOURCE_DIR}/realtime/AudioThreadGuard.cpp;${CMAKE_CURRENT_SOURCE_DIR}/realtime/RealtimeSafetyTest.cpp")

# Host-side checks: the built bundles loaded through JUCE's plug-in hosting.
corvalune_add_host_test_program(
    JUCE_PLUGINHOST_LV2=1
    CORVALUNE_VST3_BUNDLE="${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/VST3/Corvalune.vst3"
    CORVALUNE_LV2_BUNDLE="${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/LV2/Corvalune.lv2"
    CORVALUNE_LV2_URI="${CORVALUNE_LV2_URI}"
    CORVALUNE_PRESET_FOLDER="${CMAKE_SOURCE_DIR}/presets"
    CORVALUNE_RENDER_TOOL="$<TARGET_FILE:corvalune-render>")
add_dependencies(corvalune_host_tests Corvalune_VST3 Corvalune_LV2 corvalune-render)

# The hosts run in a home that holds a broken older copy of the plug-in in
# ~/.lv2 and ~/.vst3: they must test the build's bundles all the same.
set(corvalune_stale_home ${CMAKE_BINARY_DIR}/stale-home)
add_test(NAME Host.StaleHome COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host/stale-home ${corvalune_stale_home} ${CORVALUNE_LV2_URI})
set_tests_properties(Host.StaleHome PROPERTIES FIXTURES_SETUP stale_home)
set(corvalune_in_stale_home ENVIRONMENT HOME=${corvalune_stale_home} FIXTURES_REQUIRED stale_home)

gtest_discover_tests(corvalune_host_tests DISCOVERY_TIMEOUT 120 PROPERTIES ${corvalune_in_stale_home})

# The LV2 bundle in jalv, the LV2 reference host, on a dummy JACK server.
add_test(NAME LV2.RunsInJalv
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/lv2-host-check
        ${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/LV2 ${CORVALUNE_LV2_URI})
set_tests_properties(LV2.RunsInJalv PROPERTIES RUN_SERIAL TRUE TIMEOUT 60 ${corvalune_in_stale_home})

# The bundle's Turtle files pass the LV2 validator without an error.
add_test(NAME LV2.DataPassesTheValidator
    COMMAND bash -c "lv2_validate *.ttl 2>&1 | grep -v '^Skipping' | tee /dev/stderr | grep -q '^Found 0 errors'"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/LV2/Corvalune.lv2)

# ...and are the same whatever the builder's home folder holds.
add_test(NAME LV2.DataIsTheSameFromAnyHome
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/lv2-data-check
        ${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/LV2/Corvalune.lv2
        $<TARGET_FILE:juce_lv2_helper> $<TARGET_FILE:corvalune-lv2-data>)
set_tests_properties(LV2.DataIsTheSameFromAnyHome PROPERTIES TIMEOUT 120)

# Every factory preset rendered to the bit as before: speed work must not
# change a sample. Regenerate the list only for a change meant to alter the
# sound: scripts/preset-fingerprints > tests/presets/fingerprints.txt
add_test(NAME FactoryPresets.RenderToTheStoredFingerprints
    COMMAND bash -c "CORVALUNE_RENDER='$<TARGET_FILE:corvalune-render>' scripts/preset-fingerprints | diff -u tests/presets/fingerprints.txt -"
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(FactoryPresets.RenderToTheStoredFingerprints PROPERTIES TIMEOUT 300)
