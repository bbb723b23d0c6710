; The Windows installer, built by the windows_packages target (cmake/make-windows-packages.cmake),
; which defines VERSION, OUTFILE, ICON, SIZE_KB and the two lists made from the install tree:
; FILES_INSTALL (what is copied) and FILES_UNINSTALL (what is removed, and nothing else).
;
; Installs for all users into Program Files with a Start menu entry and an "Apps & features"
; entry. Offers Fendro in "Open with" for .001 files, for the user who installs, without
; taking the type's default from whichever program holds it.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Fendro"
!define CLASSES "Software\Classes"
!define PROGID "Fendro.SplitSet"
!define SHCNE_ASSOCCHANGED 0x08000000

Name "Fendro"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Fendro"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Fendro ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Fendro"
VIAddVersionKey "CompanyName" "The Fendro developers"
VIAddVersionKey "FileDescription" "Fendro ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Fendro needs a 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Fendro"
  ; An earlier version goes first, through its own uninstaller, so that no file it had and
  ; this one has not stays behind. Run in place (_?=), it returns when done.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ExecWait '"$0\uninstall.exe" /S _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  !include "${FILES_INSTALL}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Fendro.lnk" "$INSTDIR\fendro.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Fendro"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Fendro developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\fendro.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

  ; "Open with": a type of our own listed among the .001 type's candidates, and the program's
  ; entry; the .001 key's default value, which says who opens it, is left alone.
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Fendro split set"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\fendro.exe,0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\fendro.exe" "%1"'
  WriteRegNone HKCU "${CLASSES}\.001\OpenWithProgids" "${PROGID}"
  WriteRegStr HKCU "${CLASSES}\Applications\fendro.exe" "FriendlyAppName" "Fendro"
  WriteRegStr HKCU "${CLASSES}\Applications\fendro.exe\SupportedTypes" ".001" ""
  WriteRegStr HKCU "${CLASSES}\Applications\fendro.exe\shell\open\command" "" '"$INSTDIR\fendro.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  !include "${FILES_UNINSTALL}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Fendro.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; Only what the installer wrote: the .001 key itself goes only when nothing else is in it.
  DeleteRegValue HKCU "${CLASSES}\.001\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.001\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.001"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegKey HKCU "${CLASSES}\Applications\fendro.exe"
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
