# The Windows build's own checks, run under Wine (the toolchain's emulator,
# scripts/wine-run, starts every program in a fresh Wine prefix). The Linux
# build's render tool renders the references that the Windows binaries must
# equal to the bit.
set(CORVALUNE_LINUX_RENDER "${CMAKE_SOURCE_DIR}/build/tools/corvalune-render" CACHE FILEPATH
    "The Linux build's render tool, for the comparisons across platforms")

set(windows_checks ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(linux_reference ${CMAKE_BINARY_DIR}/linux-reference)

add_test(NAME Windows.LinuxReference
    COMMAND ${windows_checks}/linux-reference ${CORVALUNE_LINUX_RENDER} ${linux_reference})
set_tests_properties(Windows.LinuxReference PROPERTIES FIXTURES_SETUP linux_reference)

# The VST3 loaded through JUCE's plug-in hosting, as a Windows host loads it:
# JUCE hosts the binary inside the bundle there. The editor needs a display,
# for Wine as for Linux.
corvalune_add_host_test_program(
    CORVALUNE_VST3_BUNDLE="$<TARGET_FILE:Corvalune_VST3>"
    CORVALUNE_PRESET_FOLDER="${corvalune_test_preset_folder}"
    CORVALUNE_REFERENCE_FOLDER="${linux_reference}")
add_dependencies(corvalune_host_tests Corvalune_VST3)
set_source_files_properties(${corvalune_juce_graphics_source} PROPERTIES COMPILE_OPTIONS -Wno-cpp)
add_test(NAME corvalune_host_tests
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display ${CMAKE_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:corvalune_host_tests>)
set_tests_properties(corvalune_host_tests PROPERTIES FIXTURES_REQUIRED linux_reference)

add_test(NAME Windows.FactoryPresetsRenderAsOnLinux
    COMMAND ${windows_checks}/compare-renders $<TARGET_FILE:corvalune-render> ${CORVALUNE_LINUX_RENDER}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

add_test(NAME Windows.ImportOnlySystemLibraries
    COMMAND ${windows_checks}/check-imports
        $<TARGET_FILE:Corvalune_VST3> $<TARGET_FILE:Corvalune_Standalone> $<TARGET_FILE:corvalune-render>
        $<TARGET_FILE:corvalune_host_tests> $<TARGET_FILE:corvalune_plugin_tests> $<TARGET_FILE:corvalune_engine_tests>)

add_test(NAME Windows.Installer
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display ${windows_checks}/installer-test
        ${CORVALUNE_INSTALLER} $<TARGET_FILE:corvalune_host_tests>)
set_tests_properties(Windows.Installer PROPERTIES FIXTURES_REQUIRED linux_reference)
