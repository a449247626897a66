# Windows (the MinGW-w64 cross build): Debian's JUCE links the image libraries
# only on Linux, so the static libpng and libjpeg that
# scripts/build-windows-deps builds are linked here. No Windows program reads
# FLAC or Ogg Vorbis files, so those codecs are left out rather than built.
# LV2 is not a Windows format here: JUCE would build its LV2 helper as a
# Windows program and run it after the build.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

add_library(corvalune_codec_libraries INTERFACE)
target_link_libraries(corvalune_codec_libraries INTERFACE PNG::PNG JPEG::JPEG)
target_compile_definitions(corvalune_codec_libraries INTERFACE JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)

set(corvalune_formats VST3 Standalone)

# JUCE announces with a #warning that under MinGW it draws text with GDI, not
# DirectWrite: known, and no fault of the build. (Source properties hold per
# folder; tests/WindowsTests.cmake does the same for its programs.)
set(corvalune_juce_graphics_source ${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp)
set_source_files_properties(${corvalune_juce_graphics_source} PROPERTIES COMPILE_OPTIONS -Wno-cpp)

# The installer, made with NSIS from the built plug-in and app (targets
# defined after this file), with the licence texts it shows and installs,
# given Windows line ends.
find_program(CORVALUNE_MAKENSIS makensis REQUIRED)
set(CORVALUNE_INSTALLER ${CMAKE_BINARY_DIR}/Corvalune-${PROJECT_VERSION}-win64-setup.exe)
set(corvalune_licence_texts)
foreach(text LICENSE debian/copyright resources/OpenSans-LICENSE.txt)
    get_filename_component(name ${text} NAME)
    configure_file(${CMAKE_SOURCE_DIR}/${text} ${CMAKE_BINARY_DIR}/installer-texts/${name} @ONLY NEWLINE_STYLE CRLF)
    list(APPEND corvalune_licence_texts ${CMAKE_BINARY_DIR}/installer-texts/${name})
endforeach()
add_custom_command(OUTPUT ${CORVALUNE_INSTALLER}
    COMMAND ${CORVALUNE_MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION}
        -DVST3_BUNDLE=${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>/VST3/Corvalune.vst3
        -DAPP=$<TARGET_FILE:Corvalune_Standalone>
        -DLICENSE=${CMAKE_BINARY_DIR}/installer-texts/LICENSE
        -DCOPYRIGHT=${CMAKE_BINARY_DIR}/installer-texts/copyright
        -DFONT_LICENSE=${CMAKE_BINARY_DIR}/installer-texts/OpenSans-LICENSE.txt
        -DOUTFILE=${CORVALUNE_INSTALLER} ${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.nsi
    DEPENDS Corvalune_VST3 Corvalune_Standalone ${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.nsi ${corvalune_licence_texts}
    VERBATIM)
add_custom_target(corvalune-installer ALL DEPENDS ${CORVALUNE_INSTALLER})
