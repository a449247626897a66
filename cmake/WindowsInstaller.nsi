; The Windows installer (makensis, from the Windows build), for the whole
; machine: the VST3 into the system's common VST3 folder, the standalone app
; into Program Files with a Start-menu entry for all users, and an uninstaller
; in the machine's list of programs. It writes nothing into the profile of the
; user who runs it (often an administrator elevating for someone else): the
; plug-in gives each user the factory presets on their own first run. The
; uninstaller leaves every user's presets and settings alone. Works silently
; with /S.
;
; Defined on the command line: VERSION, VST3_BUNDLE, APP, OUTFILE.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "Corvalune"
!define MAKER "Larkspire Sound"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define VST3_FOLDER "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!define START_MENU "$SMPROGRAMS\${MAKER}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${MAKER}\${PRODUCT}"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${MAKER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "${PRODUCT}"
    SetRegView 64
    SetShellVarContext all

    ; The bundle is replaced whole, so no file of an older version stays in it.
    RMDir /r "${VST3_FOLDER}"
    SetOutPath "${VST3_FOLDER}"
    File /r "${VST3_BUNDLE}/*"

    SetOutPath "$INSTDIR"
    File "${APP}"
    WriteUninstaller "$INSTDIR\Uninstall ${PRODUCT}.exe"
    CreateDirectory "${START_MENU}"
    CreateShortcut "${START_MENU}\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall ${PRODUCT}.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall ${PRODUCT}.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Program files, plug-in, shortcut and registration go; the presets and
; settings in every user's folder stay.
Section "Uninstall"
    SetRegView 64
    SetShellVarContext all

    RMDir /r "${VST3_FOLDER}"
    Delete "${START_MENU}\${PRODUCT}.lnk"
    RMDir "${START_MENU}"
    Delete "$INSTDIR\${PRODUCT}.exe"
    Delete "$INSTDIR\Uninstall ${PRODUCT}.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${MAKER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
