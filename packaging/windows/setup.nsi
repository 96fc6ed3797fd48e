; The Windows setup program: installs Brennick for the current user, without
; administrator rights, into %LOCALAPPDATA%\Programs\Brennick (or a folder of
; the user's choice), with a Start-menu shortcut, an "Open with" entry for
; .mdl files and an entry in Windows' list of installed programs. Made by
; scripts/package-windows, which passes:
;   VERSION        the project's version (1.0.0)
;   STAGE          the folder to install, as the zip holds it
;   FILES          a folder holding install.nsh and uninstall.nsh: the File
;                  lines of STAGE and the matching Delete and RMDir lines
;   INSTALLED_KB   the size of STAGE, in KiB
;   ICON           the window's icon
;   OUTFILE        the setup program to write
;
; /S installs silently and /D=FOLDER (last, unquoted) sets the folder. The
; uninstaller removes exactly the files it installed and a folder only when
; it is left empty, so anything else in the folder stays; the user's settings
; (HKCU\Software\Halvane\Brennick) and data (%LOCALAPPDATA%\Halvane\Brennick)
; stay too.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Brennick"
!define PUBLISHER "Halvane Graphics"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brennick"
!define CLASSES "Software\Classes"
; The file type's program id: named in .mdl\OpenWithProgids, so Brennick is
; offered in "Open with" without taking over the type's default program.
!define PROGID "Halvane.Brennick.mdl"
!define SHORTCUT "$SMPROGRAMS\Brennick.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Brennick"
; Over an earlier installation: the same folder by default.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION} for you alone: it needs no administrator rights.$\r$\n$\r$\nIf ${PRODUCT} is running, close it first.$\r$\n$\r$\nClick Next to continue."
!define MUI_FINISHPAGE_RUN "$INSTDIR\brennick.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Brennick"
!define MUI_LICENSEPAGE_TEXT_TOP "Brennick's terms of use, and the terms of the Qt libraries it uses."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Tells the shell that file types changed, so "Open with" lists are read again.
!macro NotifyShell
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

; Removes a key of HKCU only when it holds neither values nor keys: the
; type's keys may hold other programs' entries. (DeleteRegKey /ifempty looks
; at keys only, and so does SHDeleteEmptyKey under Wine.)
!macro DeleteKeyIfEmpty KEY
    Push $0
    Push $1
    Push $2
    Push $3
    ; KEY_READ
    System::Call 'advapi32::RegOpenKeyExW(p 0x80000001, w "${KEY}", i 0, i 0x20019, *p .r0) i .r1'
    ${If} $1 = 0
        System::Call 'advapi32::RegQueryInfoKeyW(p r0, p 0, p 0, p 0, *i .r2, p 0, p 0, *i .r3, p 0, p 0, p 0, p 0) i .r1'
        System::Call 'advapi32::RegCloseKey(p r0)'
        ${If} $1 = 0
        ${AndIf} $2 = 0
        ${AndIf} $3 = 0
            DeleteRegKey HKCU "${KEY}"
        ${EndIf}
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
    Pop $0
!macroend

; An earlier installation is removed first by its own uninstaller, from its
; own folder, and waited for; so its files go, whatever this version ships,
; and one uninstall entry remains.
Function RemoveEarlierInstallation
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        DetailPrint "Removing the installation in $0"
        ExecWait '"$0\uninstall.exe" /S _?=$0' $1
        ${If} $1 != 0
            DetailPrint "The earlier uninstaller ended with status $1"
        ${EndIf}
        ; Started this way it cannot remove itself.
        Delete "$0\uninstall.exe"
        RMDir "$0"
    ${EndIf}
FunctionEnd

Section "Brennick" SectionMain
    SectionIn RO
    Call RemoveEarlierInstallation

    !include "${FILES}/install.nsh"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "${SHORTCUT}" "$INSTDIR\brennick.exe" "" "$INSTDIR\brennick.exe" 0 \
        SW_SHOWNORMAL "" "Remove rocket, bomb and drop-tank references from aircraft models"

    ; "Open with": the program, its own program id for the type, and that id
    ; among the type's alternatives. The type's default stays as it is.
    WriteRegStr HKCU "${CLASSES}\Applications\brennick.exe" "FriendlyAppName" "${PRODUCT}"
    WriteRegStr HKCU "${CLASSES}\Applications\brennick.exe\DefaultIcon" "" '"$INSTDIR\brennick.exe",0'
    WriteRegStr HKCU "${CLASSES}\Applications\brennick.exe\shell\open\command" "" \
        '"$INSTDIR\brennick.exe" "%1"'
    WriteRegStr HKCU "${CLASSES}\Applications\brennick.exe\SupportedTypes" ".mdl" ""
    WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Aircraft model"
    WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" '"$INSTDIR\brennick.exe",0'
    WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\brennick.exe" "%1"'
    WriteRegNone HKCU "${CLASSES}\.mdl\OpenWithProgids" "${PROGID}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\brennick.exe",0'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${INSTALLED_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    !insertmacro NotifyShell
SectionEnd

Section "Uninstall"
    !include "${FILES}/uninstall.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "${SHORTCUT}"
    DeleteRegKey HKCU "${CLASSES}\Applications\brennick.exe"
    DeleteRegKey HKCU "${CLASSES}\${PROGID}"
    DeleteRegValue HKCU "${CLASSES}\.mdl\OpenWithProgids" "${PROGID}"
    !insertmacro DeleteKeyIfEmpty "${CLASSES}\.mdl\OpenWithProgids"
    !insertmacro DeleteKeyIfEmpty "${CLASSES}\.mdl"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    !insertmacro NotifyShell
SectionEnd
