#pragma once
// The shell's special folders, the system folders, and the catalogue's personal data folder.
//
// The folder numbers are those of the Windows shell (CSIDL); platform/SpecialFolders.h tells
// where each lies on a Linux desktop. Folder results have no trailing delimiter.

#include <QString>

#include <array>

struct TSpecialFolderInfo {
  const char16_t* Name;
  int CSIDL;
};

// The shell folders by name, in the design's order.
inline constexpr std::array<TSpecialFolderInfo, 31> SpecialFolders = {{
    {u"Alt Startup", 29},      {u"Application Data", 26}, {u"Recycle Bin", 10},
    {u"Common Alt Startup", 30}, {u"Common Desktop", 25}, {u"Common Favorites", 31},
    {u"Common Programs", 23},  {u"Common Start Menu", 22}, {u"Common Startup", 24},
    {u"Controls", 3},          {u"Cookies", 33},          {u"Desktop", 0},
    {u"Desktop Directory", 16}, {u"Drives", 17},          {u"Favorites", 6},
    {u"Fonts", 20},            {u"History", 34},          {u"Internet", 1},
    {u"Internet Cache", 32},   {u"Network Neighborhood", 19}, {u"Network Top", 18},
    {u"Personal", 5},          {u"Printers", 4},          {u"Printer Links", 27},
    {u"Programs", 2},          {u"Recent Documents", 8},  {u"Send To", 9},
    {u"Start Menu", 11},       {u"Startup", 7},           {u"Templates", 21},
    {u"User Profile", 40},
}};

// The registry place of the personal data folder.
inline constexpr const char16_t* kPersonalDirKey = u"SOFTWARE\\Korvane\\Viewer\\VQPersonalDir";
inline constexpr const char16_t* kPersonalDirValue = u"PersonalDir";

// The path of a shell folder; empty when the folder cannot be found. The flag has no effect.
QString GetSpecialFolderPath(int csidl, bool create = false);
// The user's documents folder; the fail log and the personal data live there.
QString GetPersonalFolder();
// The documents folder recorded in the user's registry; the reference path's drive and
// "\Personal" when none is recorded.
QString PersonalFolderFromRegistry(const QString& referencePath);

// The programs folder (HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Windows\CurrentVersion"
// "ProgramFilesDir" when recorded, else this system's programs folder).
QString GetProgramFilesDir();
// HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Windows\CurrentVersion" "CommonFilesDir" when recorded,
// else the programs folder's "Common Files".
QString GetCommonFilesDir();
QString GetSystemDir();
QString GetWindowsDir();

// The personal data folder: the default, or with readRegistry the registry's "PersonalDir"
// (below PersonalDirRootKey) when it is recorded and not empty.
QString GetPersonalDataDir(const QString& defaultFolder, bool readRegistry);
// Records the folder as "PersonalDir" of the current user (creating the key); an empty folder
// removes the value and keeps the key. Errors are ignored.
void SetPersonalDataDirValue(const QString& folder);
// SetPersonalDataDirValue when forced or when the folder is not the documents folder (letter
// case ignored); otherwise nothing changes, and a value recorded earlier stays.
void StorePersonalDataDir(const QString& folder, bool force);
