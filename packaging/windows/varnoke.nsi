; The Windows installer: Varnoke-<version>-setup.exe, made on Linux by makensis (NSIS 3).
;
;   makensis -DVERSION=11.02.24 -DSTAGE=/abs/stage -DOUTFILE=/abs/Varnoke-11.02.24-setup.exe \
;            packaging/windows/varnoke.nsi
;
; STAGE is the folder that packaging/windows/stage.sh fills (the zip holds the same files). The
; paths must be absolute: makensis works in this script's folder.
;
; For the current user by default, without administrator rights, into
; %LOCALAPPDATA%\Programs\Varnoke; for all users into Program Files, with administrator rights.
; The setup's switches:
;   /S            silent
;   /AllUsers     for all users (a silent one must already run as administrator)
;   /CurrentUser  for the current user (the default; skips the page that asks)
;   /D=folder     the installation folder (the last switch, without quotes)

!ifndef VERSION | STAGE | OUTFILE
  !error "Give -DVERSION=... -DSTAGE=... -DOUTFILE=..."
!endif

Unicode true
; The programs are 64-bit, and so is the setup: it then writes the 64-bit registry view and
; Program Files without redirection, and needs no 32-bit layer (a 64-bit Wine has none either).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "Varnoke"
!define PUBLISHER "The Varnoke developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnoke"
!define MENU_FOLDER "$SMPROGRAMS\Varnoke"
!define ERROR_ELEVATION_REQUIRED 740

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) ${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

; The staged files, listed one by one when this script is compiled: the installer writes them,
; the uninstaller deletes exactly them by name (see the uninstall section for why not the
; folder). The names are checked to need no escaping in NSIS; the size goes to Windows' list of
; programs.
!tempfile FILE_LIST
; makensis turns every backslash of a !system command into a slash, so the command has none:
; awk makes the backslash (bs) and the double quote (q) of the lines it writes with %c.
!system `cd "${STAGE}" && { find . -mindepth 1 -type d -exec stat -c "d 0 %n" {} + && \
  find . -type f -exec stat -c "f %s %n" {} + ; } | LC_ALL=C sort -k3 | awk -v stage="${STAGE}" ' \
  BEGIN { bs = sprintf("%c", 92); q = sprintf("%c", 34) } \
  { path = substr($0, index($0, "./") + 2); \
    if (path ~ "[^-A-Za-z0-9._ /]") { print "unusual file name in the stage: " path > "/dev/stderr"; bad = 1; exit 1 } \
    n = split(path, part, "/"); win = part[1]; for (i = 2; i <= n; i++) win = win bs part[i]; \
    if ($1 == "d") { dirs[++nd] = win; next } \
    dir = ""; for (i = 1; i < n; i++) dir = dir bs part[i]; \
    files[++nf] = path; wins[nf] = win; fdirs[nf] = dir; total += $2 } \
  END { if (bad) exit 1; \
    print "!macro VARNOKE_INSTALL_FILES"; \
    for (i = 1; i <= nd; i++) print "  CreateDirectory " q "$INSTDIR" bs dirs[i] q; \
    last = "-"; \
    for (i = 1; i <= nf; i++) { \
      if (fdirs[i] != last) { print "  SetOutPath " q "$INSTDIR" fdirs[i] q; last = fdirs[i] } \
      print "  File " q stage "/" files[i] q } \
    print "  SetOutPath " q "$INSTDIR" q; \
    print "!macroend"; \
    print "!macro VARNOKE_UNINSTALL_FILES"; \
    for (i = nf; i >= 1; i--) print "  Delete " q "$INSTDIR" bs wins[i] q; \
    for (i = nd; i >= 1; i--) print "  RMDir " q "$INSTDIR" bs dirs[i] q; \
    print "!macroend"; \
    printf "!define VARNOKE_FILES_KB %d%c", int((total + 1023) / 1024), 10 }' >"${FILE_LIST}"` = 0
!include "${FILE_LIST}"
!delfile "${FILE_LIST}"
!if ${VARNOKE_FILES_KB} == 0
  !error "The stage ${STAGE} holds no files"
!endif

Var AllUsers          ; 1: for all users (HKLM, Program Files, the common Start menu)
Var IsAdmin           ; 1: this process may write for all users
Var ModeGiven         ; 1: /AllUsers or /CurrentUser on the command line
Var DirGiven          ; 1: /D= on the command line
Var ModeRadioMine
Var ModeRadioAll

; Relative to this script's folder, where makensis works (${__FILEDIR__} would be relative to
; the folder makensis was started in).
!define MUI_ICON "varnoke.ico"
!define MUI_UNICON "varnoke.ico"
!define MUI_ABORTWARNING

Page custom ModePageShow ModePageLeave
; The licence is permissive: shown, not to be agreed to.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Varnoke is free software under this licence."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\VarnokeG.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start VarnokeG"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Varnoke.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the manual"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Whether this process may write Program Files and HKLM. Under UAC an administrator's setup
; runs with a filtered token first, which counts as a user here.
!macro CHECK_ADMIN
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $IsAdmin 1
  ${Else}
    StrCpy $IsAdmin 0
  ${EndIf}
!macroend

!macro USE_CURRENT_USER
  StrCpy $AllUsers 0
  SetShellVarContext current
!macroend

!macro USE_ALL_USERS
  StrCpy $AllUsers 1
  SetShellVarContext all
!macroend

; The folder a mode installs into by default, in $0: the user's own programs folder
; (FOLDERID_UserProgramFiles, normally %LOCALAPPDATA%\Programs), or Program Files.
Function DefaultFolder
  ${If} $AllUsers = 1
    StrCpy $0 "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    GetKnownFolderPath $0 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB}
    ${If} $0 == ""
      StrCpy $0 "$LOCALAPPDATA\Programs"
    ${EndIf}
    StrCpy $0 "$0\${PRODUCT}"
  ${EndIf}
FunctionEnd

; The mode's folder, unless /D= named one; an earlier installation of the same mode is updated
; in its own folder.
Function SetDefaultFolder
  ${If} $DirGiven = 1
    Return
  ${EndIf}
  Call DefaultFolder
  StrCpy $INSTDIR $0
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

; Starts this setup again with administrator rights (Windows asks the user), for all users.
; Sets the error flag when it could not be started (the user said no).
Function StartElevated
  ${GetParameters} $0
  ClearErrors
  ExecShell "runas" "$EXEPATH" "/AllUsers $0"
FunctionEnd

Function .onInit
  !insertmacro CHECK_ADMIN
  StrCpy $DirGiven 0
  ${If} $INSTDIR != ""
    StrCpy $DirGiven 1
  ${EndIf}
  StrCpy $ModeGiven 0
  !insertmacro USE_CURRENT_USER
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${IfNot} ${Errors}
    StrCpy $ModeGiven 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    StrCpy $ModeGiven 1
    ${If} $IsAdmin = 0
      ${If} ${Silent}
        ; Nobody to ask for the rights: fail as Windows does for a program that needs them.
        SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
        Quit
      ${EndIf}
      Call StartElevated
      ${If} ${Errors}
        MessageBox MB_ICONSTOP "Installing for all users needs administrator rights."
        SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
      ${EndIf}
      Quit
    ${EndIf}
    !insertmacro USE_ALL_USERS
  ${EndIf}
  Call SetDefaultFolder
FunctionEnd

Function ModePageShow
  ${If} $ModeGiven = 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Install ${PRODUCT} for yourself, or for everybody who uses this computer."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateRadioButton} 0 10u 100% 12u "Only for &me (no administrator rights needed)"
  Pop $ModeRadioMine
  ${NSD_CreateLabel} 12u 24u -12u 20u "Into your own programs folder. Only you get the Start-menu entries."
  Pop $0
  ${NSD_CreateRadioButton} 0 54u 100% 12u "For &all users of this computer (needs administrator rights)"
  Pop $ModeRadioAll
  ${NSD_CreateLabel} 12u 68u -12u 20u "Into Program Files. Windows asks for an administrator's permission."
  Pop $0
  ${If} $AllUsers = 1
    ${NSD_Check} $ModeRadioAll
  ${Else}
    ${NSD_Check} $ModeRadioMine
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeRadioAll $0
  ${If} $0 = ${BST_CHECKED}
    ${If} $IsAdmin = 0
      Call StartElevated
      ${If} ${Errors}
        MessageBox MB_ICONEXCLAMATION "Installing for all users needs administrator rights. Choose Only for me to install without them."
        Abort
      ${EndIf}
      ; The setup that runs as administrator goes on from here.
      Quit
    ${EndIf}
    !insertmacro USE_ALL_USERS
  ${Else}
    !insertmacro USE_CURRENT_USER
  ${EndIf}
  Call SetDefaultFolder
FunctionEnd

; Programs started from a setup that runs as administrator would run as administrator too:
; then the finish page starts nothing.
Function FinishPageShow
  ${If} $AllUsers = 1
    ${NSD_Uncheck} $mui.FinishPage.Run
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
    ${NSD_Uncheck} $mui.FinishPage.ShowReadme
    ShowWindow $mui.FinishPage.ShowReadme ${SW_HIDE}
  ${EndIf}
FunctionEnd

Section "Varnoke"
  SetOutPath "$INSTDIR"
  !insertmacro VARNOKE_INSTALL_FILES
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\VarnokeG.lnk" "$INSTDIR\VarnokeG.exe" "" "$INSTDIR\VarnokeG.exe" 0 \
    SW_SHOWNORMAL "" "Runs Varnoke batch scripts in a window"
  CreateShortcut "${MENU_FOLDER}\Varnoke manual.lnk" "$INSTDIR\Varnoke.html" "" "" 0 \
    SW_SHOWNORMAL "" "The Varnoke user manual"

  ; SHCTX: HKCU for the current user, HKLM for all users (SetShellVarContext).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\VarnokeG.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/M=Uninstall.exe /S=0K /G=0" $0 $1 $2
  IntOp $0 $0 + ${VARNOKE_FILES_KB}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The uninstaller finds out whose installation it removes from the registry: the one whose
; InstallLocation is its own folder (it may be started from the folder, not from the list of
; programs, so a switch in UninstallString would not do).
Function un.onInit
  !insertmacro CHECK_ADMIN
  !insertmacro USE_CURRENT_USER
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    !insertmacro USE_ALL_USERS
    ${If} $IsAdmin = 0
      ${If} ${Silent}
        SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
        Quit
      ${EndIf}
      ; Started again as administrator, in place (_?=): this copy already runs from %TEMP%.
      ${GetParameters} $0
      ClearErrors
      ExecShell "runas" "$EXEPATH" "$0 _?=$INSTDIR"
      ${If} ${Errors}
        MessageBox MB_ICONSTOP "Removing ${PRODUCT} for all users needs administrator rights."
        SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
      ${EndIf}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; Removes what the installer put in place, file by file, and the folders only when that leaves
; them empty (RMDir without /r): a user's own files (a mod's scripts, the outputs of the examples
; run in place) stay with the folders that hold them.
Section "Uninstall"
  !insertmacro VARNOKE_UNINSTALL_FILES
  Delete "${MENU_FOLDER}\VarnokeG.lnk"
  Delete "${MENU_FOLDER}\Varnoke manual.lnk"
  RMDir "${MENU_FOLDER}"

  ; The uninstaller that was started runs on from a copy in %TEMP% and may not have ended yet:
  ; its file is deleted once it has, for up to 10 s.
  StrCpy $1 0
  ${Do}
    ClearErrors
    Delete "$INSTDIR\Uninstall.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 100
      ${Break}
    ${EndIf}
    Sleep 100
  ${Loop}
  ; Not its parent: %LOCALAPPDATA%\Programs and Program Files are Windows' own, shared folders.
  RMDir "$INSTDIR"

  ; Last: an uninstallation that stopped halfway stays in the list of programs, to be run again.
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
