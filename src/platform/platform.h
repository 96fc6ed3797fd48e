// What the Windows platform gave the program, and where it lives here.
//
//   Windows / class library            Here
//   ---------------------------------  -------------------------------------------
//   TRegIniFile on HKEY_CURRENT_USER   settings.h   RegIniFile over QSettings, native
//                                                   format (registry / INI file)
//   ShellExecuteA (files, addresses)   shell.h      xdg-open / ShellExecuteW,
//                                                   QDesktopServices for addresses
//   MessageBeep(MB_OK)                 beep.h       QApplication::beep
//   GetFileVersionInfoA,               versioninfo.h  our own reader of PE
//   VerQueryValueA                                    version resources
//   (their search for a bare name)     versionlookup.h  program, current and
//                                                   system folders, then PATH
//   IShellLinkA / IPersistFile         shelllink.h  our own reader of .lnk files
//   (a shortcut's Windows paths)       winepaths.h  drive letters through a Wine
//                                                   prefix's dosdevices links
//   ExtractAssociatedIconA, CopyImage  icons.h      QFileIconProvider, QIcon
//   system colours (cl3DLight, ...)    colors.h     palette roles of the widget
//   "MS Sans Serif", height -11        fonts.h      that font or a look-alike, 11 px
//   "\", ":" path rules                pathrules.h  the host's own rules
//   fopen "rb"/"rb+", fgetc, fputc,    regularfile.h  RegularFile: regular files
//   fseek (buffered file streams)                     only, never waiting on a FIFO;
//                                                     reads and writes at offsets
//
// Each header says how its stand-in maps the original's behaviour.
#pragma once
