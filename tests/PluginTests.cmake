# Tests that run the plug-in's own code (processor, state, render tool).
file(GLOB plugin_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plugin/*.cpp)
add_executable(corvalune_plugin_tests ${plugin_test_sources})
corvalune_use_shared_code(corvalune_plugin_tests)
target_link_libraries(corvalune_plugin_tests PRIVATE GTest::gtest)
target_compile_definitions(corvalune_plugin_tests PRIVATE
    CORVALUNE_RENDER_TOOL="$<TARGET_FILE:corvalune-render>")
add_dependencies(corvalune_plugin_tests corvalune-render)
gtest_discover_tests(corvalune_plugin_tests DISCOVERY_TIMEOUT 120)

# Widget and editor tests: paint into images with the software renderer, or
# drive components under a display (the test script starts Xvfb).
file(GLOB widget_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/widgets/*.cpp)
if(widget_test_sources)
    add_executable(corvalune_widget_tests ${widget_test_sources} ${CMAKE_CURRENT_SOURCE_DIR}/plugin/TestMain.cpp)
    corvalune_use_shared_code(corvalune_widget_tests)
    target_link_libraries(corvalune_widget_tests PRIVATE GTest::gtest)
    gtest_discover_tests(corvalune_widget_tests DISCOVERY_TIMEOUT 120)
endif()

# Real-time safety: a counting allocator and mutex around processBlock.
add_executable(corvalune_realtime_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/realtime/AudioThreadGuard.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/realtime/RealtimeSafetyTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/plugin/TestMain.cpp)
corvalune_use_shared_code(corvalune_realtime_tests)
target_link_libraries(corvalune_realtime_tests PRIVATE GTest::gtest ${CMAKE_DL_LIBS})
gtest_discover_tests(corvalune_realtime_tests DISCOVERY_TIMEOUT 120)

# Editor tests: real components under a display (the test script starts Xvfb).
file(GLOB editor_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp)
if(editor_test_sources)
    add_executable(corvalune_editor_tests ${editor_test_sources} ${CMAKE_CURRENT_SOURCE_DIR}/plugin/TestMain.cpp)
    corvalune_use_shared_code(corvalune_editor_tests)
    target_link_libraries(corvalune_editor_tests PRIVATE GTest::gtest)
    gtest_discover_tests(corvalune_editor_tests DISCOVERY_TIMEOUT 120 PROPERTIES RUN_SERIAL TRUE)
endif()

# Host-side checks: the built bundles loaded through JUCE's plug-in hosting.
juce_add_console_app(corvalune_host_tests PRODUCT_NAME "corvalune_host_tests")
target_sources(corvalune_host_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/host/HostTest.cpp)
target_compile_definitions(corvalune_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    CORVALUNE_VST3_BUNDLE="${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/VST3/Corvalune.vst3"
    CORVALUNE_LV2_BUNDLE="${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/LV2/Corvalune.lv2"
    CORVALUNE_RENDER_TOOL="$<TARGET_FILE:corvalune-render>")
target_link_libraries(corvalune_host_tests PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_formats
    PkgConfig::AUDIO_CODECS
    juce::juce_recommended_config_flags
    GTest::gtest)
add_dependencies(corvalune_host_tests Corvalune_VST3 Corvalune_LV2 corvalune-render)
gtest_discover_tests(corvalune_host_tests DISCOVERY_TIMEOUT 120)

# The LV2 bundle in jalv, the LV2 reference host, on a dummy JACK server.
add_test(NAME LV2.RunsInJalv
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/lv2-host-check
        ${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/LV2 ${CORVALUNE_LV2_URI})
set_tests_properties(LV2.RunsInJalv PROPERTIES RUN_SERIAL TRUE TIMEOUT 60)
