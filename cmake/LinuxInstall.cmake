# What the Debian package installs (debian/rules runs `make install` into it):
# the VST3 and LV2 bundles where Linux hosts look for every user's plug-ins,
# the standalone app as `corvalune` with its desktop entry and icon, the render
# and analysis tools, and a manual page for each program.
include(GNUInstallDirs)

set(corvalune_artefacts ${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>)
# Hosts look in lib/vst3 and lib/lv2 whatever the distribution's library folder.
install(DIRECTORY ${corvalune_artefacts}/VST3/Corvalune.vst3 DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${corvalune_artefacts}/LV2/Corvalune.lv2 DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(PROGRAMS $<TARGET_FILE:Corvalune_Standalone> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME corvalune)
install(TARGETS corvalune-render corvalune-analyze RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(corvalune_packaging ${CMAKE_SOURCE_DIR}/packaging/linux)
install(FILES ${corvalune_packaging}/corvalune.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${corvalune_packaging}/corvalune.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES
    ${corvalune_packaging}/man/corvalune.1
    ${corvalune_packaging}/man/corvalune-render.1
    ${corvalune_packaging}/man/corvalune-analyze.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
