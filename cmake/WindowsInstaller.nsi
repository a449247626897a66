; The Windows installer (makensis, from the Windows build), for the whole
; machine: the licence to accept, then the VST3 into the system's common VST3
; folder, the standalone app with the licence texts into Program Files with a
; Start-menu entry for all users, and an uninstaller in the machine's list of
; programs. It writes nothing into the profile of the user who runs it (often
; an administrator elevating for someone else): the plug-in gives each user
; the factory presets on their own first run. The uninstaller leaves every
; user's presets and settings alone. Works silently with /S. A reinstall goes
; where the last install went, and one into another folder takes the program
; out of the old one, so there is only ever one copy.
;
; Defined on the command line: VERSION, VST3_BUNDLE, APP, OUTFILE, and the
; texts installed beside the app (Windows line ends): LICENSE (shown on the
; licence page), COPYRIGHT (every part in the binaries and its licence),
; FONT_LICENSE.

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

!include "LogicLib.nsh"
!include "MUI2.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${MAKER}\${PRODUCT}"
; The installer is a 64-bit program, so this reads the 64-bit registry, where
; the section below writes.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${MAKER}"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The program's files in a folder, and the folder when nothing else is left
; in it: an old install's (before one into another folder) or the uninstaller's.
!macro RemoveProgramFiles folder
    Delete "${folder}\${PRODUCT}.exe"
    Delete "${folder}\Uninstall ${PRODUCT}.exe"
    Delete "${folder}\License.txt"
    Delete "${folder}\Copyright.txt"
    Delete "${folder}\OpenSans-LICENSE.txt"
    RMDir "${folder}"
!macroend

Section "${PRODUCT}"
    SetRegView 64
    SetShellVarContext all

    ; The bundle is replaced whole, so no file of an older version stays in it.
    RMDir /r "${VST3_FOLDER}"
    SetOutPath "${VST3_FOLDER}"
    File /r "${VST3_BUNDLE}/*"

    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} $0 != $INSTDIR
        !insertmacro RemoveProgramFiles "$0"
        RMDir "$PROGRAMFILES64\${MAKER}"
    ${EndIf}

    SetOutPath "$INSTDIR"
    File "${APP}"
    File "/oname=License.txt" "${LICENSE}"
    File "/oname=Copyright.txt" "${COPYRIGHT}"
    File "/oname=OpenSans-LICENSE.txt" "${FONT_LICENSE}"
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
    !insertmacro RemoveProgramFiles "$INSTDIR"
    RMDir "$PROGRAMFILES64\${MAKER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
