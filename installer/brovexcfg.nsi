; Windows installer of the configuration tool: the runnable tree under Program
; Files, "default.lng" from the chosen language, the .gwp file type, a Start-menu
; shortcut, and an uninstaller listed under Add/Remove Programs.
;
; Built by the windows preset (installer/CMakeLists.txt), which defines VERSION,
; TREE (the stripped runnable tree), ICON and OUTFILE.
;
; Silent use:  brovexcfg-setup-<version>.exe /S [/LANG=1031|1033] [/D=folder]
;              uninstall.exe /S
; /LANG picks the language of the first start (English without it); /D must
; come last and unquoted.

Unicode true
Target amd64-unicode
; COMPRESSOR lets a test build trade size for speed.
!ifndef COMPRESSOR
  !define COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${COMPRESSOR}
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Ombrix Configuration Manager - Brovex"
!define PUBLISHER "Zel"
!define SUPPORT "https://support.zel.example/brovex"
; The tool's own folder name below the special folders.
!define TOOLDIR "Zel\brovexcfg"
!define APPKEY "Software\Zel\brovexcfg"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\brovexcfg"
!define FILETYPE "Brovex.Project"
!define SHORTCUT "$SMPROGRAMS\Zel\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${TOOLDIR}"
InstallDirRegKey HKLM "${APPKEY}" "InstallDir"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The language dialog always shows (the choice becomes the tool's first
; language); the remembered one is its default, and the uninstaller's language.
!define MUI_LANGDLL_ALWAYSSHOW
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${APPKEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Language"
!define MUI_FINISHPAGE_RUN "$INSTDIR\brovexcfg.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString FileTypeName ${LANG_ENGLISH} "Brovex project"
LangString FileTypeName ${LANG_GERMAN} "Brovex-Projekt"
LangString ProgramRunning ${LANG_ENGLISH} "${PRODUCT} is running. Close every window of it, then choose Retry."
LangString ProgramRunning ${LANG_GERMAN} "${PRODUCT} läuft noch. Schließen Sie alle seine Fenster und wählen Sie dann Wiederholen."
LangString UnknownLanguage ${LANG_ENGLISH} "Unknown language in /LANG: 1033 (English) or 1031 (German)."
LangString UnknownLanguage ${LANG_GERMAN} "Unbekannte Sprache in /LANG: 1033 (Englisch) oder 1031 (Deutsch)."

; Every running copy of the tool holds one of the named mutexes brovexcfg_7 down
; to brovexcfg_0; its files cannot be replaced or removed while it runs. A
; silent run gives up at once (exit code 2).
!macro WAIT_FOR_PROGRAM_END prefix
Function ${prefix}WaitForProgramEnd
  Push $0
  Push $1
  Push $2
  retry:
  StrCpy $2 0
  ${For} $0 0 7
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "brovexcfg_$0") p .r1'
    ${If} $1 != 0
      System::Call 'kernel32::CloseHandle(p r1)'
      StrCpy $2 1
    ${EndIf}
  ${Next}
  ${If} $2 == 1
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" /SD IDCANCEL IDRETRY retry
    Abort
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro WAIT_FOR_PROGRAM_END ""
!insertmacro WAIT_FOR_PROGRAM_END "un."

Function .onInit
  SetShellVarContext all
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/LANG=" $1
  ${If} ${Errors}
    !insertmacro MUI_LANGDLL_DISPLAY
  ${ElseIf} $1 == ${LANG_GERMAN}
  ${OrIf} $1 == ${LANG_ENGLISH}
    StrCpy $LANGUAGE $1
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "$(UnknownLanguage)" /SD IDOK
    Abort
  ${EndIf}
  Call WaitForProgramEnd
FunctionEnd

Function un.onInit
  SetShellVarContext all
  !insertmacro MUI_UNGETLANGUAGE
  Call un.WaitForProgramEnd
FunctionEnd

Section "Install"
  SetShellVarContext all

  ; An older version's data folders go first, so none of its files stay behind.
  ; Other plug-ins in Connections are not ours to touch.
  RMDir /r "$INSTDIR\Dux"
  RMDir /r "$INSTDIR\Languages"
  RMDir /r "$INSTDIR\Connections\serialconn Languages"

  SetOutPath "$INSTDIR"
  File "${TREE}/brovexcfg.exe"
  File "${TREE}/brovexcli.exe"
  File "${TREE}/modaccess.dll"
  SetOutPath "$INSTDIR\Connections"
  File "${TREE}/Connections/serialconn.dll"
  SetOutPath "$INSTDIR\Connections\serialconn Languages"
  File "${TREE}/Connections/serialconn Languages/*.loc"
  SetOutPath "$INSTDIR\Languages"
  File "${TREE}/Languages/*.loc"
  SetOutPath "$INSTDIR\Dux"
  File /r "${TREE}/Dux/*"
  SetOutPath "$INSTDIR"

  ; The language of the first start for every user (the tool reads it while a
  ; user has no settings yet).
  CreateDirectory "$APPDATA\${TOOLDIR}"
  ClearErrors
  FileOpen $0 "$APPDATA\${TOOLDIR}\default.lng" w
  FileWrite $0 "$LANGUAGE$\r$\n"
  FileClose $0
  ${If} ${Errors}
    ; The tool still starts, in English.
    DetailPrint "Cannot write $APPDATA\${TOOLDIR}\default.lng"
  ${EndIf}

  WriteRegStr HKLM "Software\Classes\.gwp" "" "${FILETYPE}"
  WriteRegStr HKLM "Software\Classes\${FILETYPE}" "" "$(FileTypeName)"
  WriteRegStr HKLM "Software\Classes\${FILETYPE}\DefaultIcon" "" "$INSTDIR\brovexcfg.exe,0"
  WriteRegStr HKLM "Software\Classes\${FILETYPE}\shell" "" "open"
  WriteRegStr HKLM "Software\Classes\${FILETYPE}\shell\open\command" "" '"$INSTDIR\brovexcfg.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  CreateDirectory "$SMPROGRAMS\Zel"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\brovexcfg.exe" "" "$INSTDIR\brovexcfg.exe" 0

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${APPKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${APPKEY}" "Version" "${VERSION}"
  WriteRegStr HKLM "${APPKEY}" "Language" "$LANGUAGE"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\brovexcfg.exe,0"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTKEY}" "URLInfoAbout" "${SUPPORT}"
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installer put there; the users' projects, settings and
; communication logs stay, and so does anything else found in the folders.
Section "Uninstall"
  SetShellVarContext all

  Delete "$INSTDIR\brovexcfg.exe"
  Delete "$INSTDIR\brovexcli.exe"
  Delete "$INSTDIR\modaccess.dll"
  Delete "$INSTDIR\Connections\serialconn.dll"
  RMDir /r "$INSTDIR\Connections\serialconn Languages"
  RMDir "$INSTDIR\Connections"
  RMDir /r "$INSTDIR\Dux"
  RMDir /r "$INSTDIR\Languages"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\Zel"

  Delete "$APPDATA\${TOOLDIR}\default.lng"
  RMDir "$APPDATA\${TOOLDIR}\Temp"
  RMDir "$APPDATA\${TOOLDIR}"
  RMDir "$APPDATA\Zel"

  Delete "${SHORTCUT}"
  RMDir "$SMPROGRAMS\Zel"

  ; The file type only while it is still ours.
  ReadRegStr $0 HKLM "Software\Classes\.gwp" ""
  ${If} $0 == "${FILETYPE}"
    DeleteRegKey HKLM "Software\Classes\.gwp"
  ${EndIf}
  DeleteRegKey HKLM "Software\Classes\${FILETYPE}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  DeleteRegKey HKLM "${UNINSTKEY}"
  DeleteRegKey HKLM "${APPKEY}"
  DeleteRegKey /ifempty HKLM "Software\Zel"
SectionEnd
