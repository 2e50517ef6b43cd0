; The Windows installer of Tolvane Trigger, made by scripts/windows/make-installer.sh
; with Debian's makensis. Defines: VERSION, STAGE (the staged files), OUTFILE,
; KIT_FOLDER, PRESETS_FOLDER (below %PROGRAMDATA%), UNINSTALL_FILES (what the
; uninstaller deletes of the presets and the kit), SIZE_KB.
;   - the VST3 bundle into %CommonProgramFiles%\VST3, where every Windows VST3 host looks;
;   - the factory presets into %PROGRAMDATA%\VST3 Presets\Tolvane\Tolvane Trigger,
;     where hosts list the presets of all users (a user's own, in Documents, are never touched);
;   - the starter kit into KIT_FOLDER, the folder the "+ samples" presets name;
;   - the renderer into %ProgramFiles%\Tolvane Trigger, with the uninstaller,
;     which is registered with Windows and removes what was installed.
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
; An upgrade offers the folder the earlier version was installed in.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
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
    ; An earlier version goes first, through its own uninstaller, which knows
    ; what it installed: a file this version no longer has is not left behind,
    ; and Apps keeps one entry. It runs in place (_?=) so that it is done
    ; before this version's files go in.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        DetailPrint "Removing the version installed in $0"
        ExecWait '"$0\uninstall.exe" /S _?=$0'
        ; Run in place, the uninstaller cannot delete itself.
        Delete "$0\uninstall.exe"
        RMDir "$0"
    ${EndIf}

    ; A bundle left by an earlier version would keep files this one no longer has.
    RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
    SetOutPath "$COMMONFILES64\VST3\${BUNDLE}"
    File /r "${STAGE}/${BUNDLE}/*"

    SetOutPath "$APPDATA\${PRESETS_FOLDER}"
    File "${STAGE}/presets/*.vstpreset"
    SetOutPath "${KIT_FOLDER}"
    File "${STAGE}/kit/*.wav"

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
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
    ; The VST3 folder goes only if nothing else is in it.
    RMDir "$COMMONFILES64\VST3"

    ; The presets and the kit file by file, then their folders while they are
    ; empty: a preset or a sample the user put there stays.
    !include "${UNINSTALL_FILES}"

    Delete "$INSTDIR\tolvane-render.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
