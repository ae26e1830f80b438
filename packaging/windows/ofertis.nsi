; The Windows installer of Ofertis. makensis is given:
;   -DVERSION=1.0.0 -DSTAGING=<the installed files> -DOUTFILE=<installer.exe>
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"

!define APP "Ofertis"
!define PUBLISHER "Vertaluz"
!define PROGID "Ofertis.Proposta"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ofertis"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalador do ${APP}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© ${PUBLISHER}"

!define MUI_ICON "${STAGING}\ofertis.ico"
!define MUI_UNICON "${STAGING}\ofertis.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Function .onInit
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Ofertis"
    SetOutPath "$INSTDIR"
    File /r "${STAGING}\*"
    WriteUninstaller "$INSTDIR\desinstalar.exe"

    CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\ofertis.exe" "" "$INSTDIR\ofertis.exe" 0

    ; The proposal file type, its icon, and the verb that opens it.
    WriteRegStr HKLM "Software\Classes\.Ofertis" "" "${PROGID}"
    WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Proposta técnica do Ofertis"
    WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\ofertis.exe,0"
    WriteRegStr HKLM "Software\Classes\${PROGID}\shell" "" "open"
    WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open" "" "Abrir com o Ofertis"
    WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\ofertis.exe" "%1"'

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ofertis.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\${APP}.lnk"
    DeleteRegKey HKLM "Software\Classes\${PROGID}"
    ReadRegStr $0 HKLM "Software\Classes\.Ofertis" ""
    StrCmp $0 "${PROGID}" 0 +2
    DeleteRegKey HKLM "Software\Classes\.Ofertis"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ; Only a folder that holds the program is removed whole.
    IfFileExists "$INSTDIR\ofertis.exe" 0 +2
    RMDir /r "$INSTDIR"
SectionEnd
