; The Windows installer of Tolvane Trigger, made by scripts/windows/make-installer.sh
; with Debian's makensis. Defines: VERSION, STAGE (the staged files), OUTFILE.
;   - the VST3 bundle into %CommonProgramFiles%\VST3, where every Windows VST3 host looks;
;   - the renderer into %ProgramFiles%\Tolvane Trigger, with the uninstaller,
;     which is registered with Windows and removes both.
; A 64-bit installer: it runs where the plug-in can (Wine without its 32-bit
; half included), and writes the 64-bit registry and folders without redirection.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "x64.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TolvaneTrigger"
!define BUNDLE "Tolvane Trigger.vst3"

Name "Tolvane Trigger ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tolvane Trigger"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "Tolvane Trigger necesita Windows de 64 bits." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Tolvane Trigger"
    ; A bundle left by an earlier version would keep files this one no longer has.
    RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
    SetOutPath "$COMMONFILES64\VST3\${BUNDLE}"
    File /r "${STAGE}/${BUNDLE}/*"

    SetOutPath "$INSTDIR"
    File "${STAGE}/tolvane-render.exe"
    File "${STAGE}/LICENSE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tolvane Trigger"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tolvane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.tolvane.com"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
    ; The VST3 folder goes only if nothing else is in it.
    RMDir "$COMMONFILES64\VST3"
    Delete "$INSTDIR\tolvane-render.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
