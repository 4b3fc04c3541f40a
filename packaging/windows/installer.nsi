; The Windows installer: per user, no administrator rights, into %LOCALAPPDATA%\Programs\Lumivoke.
; makensis -DVERSION=<x.y.z> -DSTAGE=<folder made by cmake --install> -DOUTFILE=<setup.exe> installer.nsi
; Silent: Setup.exe /S; uninstall silently: Uninstall.exe /S, which keeps the user's preferences unless
; /REMOVEPREFERENCES is given too.

; A 64-bit installer for a 64-bit program; it also runs where only 64-bit Wine is installed.
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"

!ifndef VERSION
  !error "VERSION is not set"
!endif
!ifndef STAGE
  !error "STAGE is not set"
!endif
!ifndef OUTFILE
  !define OUTFILE "Lumivoke-Setup-${VERSION}-x64.exe"
!endif

!define APP "Lumivoke"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; The program's "start with Windows" value, which the program writes and removes itself.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Where the program keeps settings.ini, preferences.ini and the sealed sign-in (QStandardPaths).
!define PREFERENCES_DIR "$LOCALAPPDATA\Lumivoke\Lumivoke"

Name "${APP}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
; The smallest installer unless told otherwise (the installer's test makes its older version with zlib, quicker).
!ifndef COMPRESSION
  !define COMPRESSION "/SOLID lzma"
!endif
SetCompressor ${COMPRESSION}
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APP}"
VIAddVersionKey "FileDescription" "${APP} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${APP}"
VIAddVersionKey "LegalCopyright" "${APP}"

!define MUI_ICON "${STAGE}/lumivoke.ico"
!define MUI_UNICON "${STAGE}/lumivoke.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\lumivoke.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The program's files, as any version installs them: only what the installer put there, so a folder the user
; chose keeps anything else in it.
!macro RemoveProgramFiles
  Delete "$INSTDIR\lumivoke.exe"
  Delete "$INSTDIR\lumivoke.com"
  Delete "$INSTDIR\lumivoke.ico"
  Delete "$INSTDIR\qt.conf"
  Delete "$INSTDIR\*.dll"
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\qml"
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

Section "Lumivoke"
  ; Over an installed version, its files go first, so that none it had and this one has not stays behind;
  ; the user's preferences and sign-in are elsewhere and stay, and the uninstall entry is written anew.
  SetOutPath "$INSTDIR"
  IfFileExists "$INSTDIR\lumivoke.exe" 0 fresh_install
  !insertmacro RemoveProgramFiles
  fresh_install:
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\lumivoke.exe" "" "$INSTDIR\lumivoke.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lumivoke.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  !insertmacro RemoveProgramFiles
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; A program that is gone does not start with Windows.
  DeleteRegValue HKCU "${RUN_KEY}" "${APP}"

  ; The preferences and the sealed sign-in stay unless the user asks to remove them.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEPREFERENCES" $1
  IfErrors 0 remove_preferences
  MessageBox MB_YESNO|MB_ICONQUESTION "Also remove your Lumivoke preferences and sign-in?" \
    /SD IDNO IDNO keep_preferences
  remove_preferences:
  RMDir /r "${PREFERENCES_DIR}"
  RMDir "$LOCALAPPDATA\Lumivoke"
  keep_preferences:
SectionEnd
