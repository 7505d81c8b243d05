#pragma once
// The version information of a file, as a Windows version resource carries it.
//
// Linux executables and data files have no version resource, so the system writes its own: a
// small block of UTF-8 text lines
//
//   ORL-VERSIONINFO
//   Translation=040704B0          (optional: the default translation)
//   FileVersion=1.0.0.0           (a string of the default translation)
//   ProductName=Korvane Installer
//   040904E4\FileVersion=1.0.0.0  (a string of another translation)
//   END-ORL-VERSIONINFO
//
// The build places the block of each of the system's programs in the ELF section ".orl_version"
// (cmake/OrlVersionInfo.cmake); a data file that carries a version (a language library) holds
// the block itself, the begin marker at the start of a line. Of an ELF file only that section is
// read, so a program that merely contains the marker text as data has no version. A file without
// a block has no version information, as a Windows file without a version resource.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace platform {

inline constexpr const char* kVersionSectionName = ".orl_version";

struct VersionResource {
  // The translation whose strings stand without a prefix ("040704B0"); may be empty.
  QString defaultTranslation;
  // (translation, name) -> value; the translation is empty for the strings of the default one.
  QList<std::pair<std::pair<QString, QString>, QString>> strings;

  // The value of a string in a translation: the empty translation (or the default's code) asks
  // for the default translation. Names compare without regard to case; empty when missing.
  QString value(const QString& name, const QString& translation = {}) const;
  void setValue(const QString& name, const QString& value, const QString& translation = {});
};

// The block's text, ready to be embedded.
QByteArray formatVersionResource(const VersionResource& resource);
// Parses a block that starts at the beginning of text; nullopt when the text holds none.
std::optional<VersionResource> parseVersionResource(const QByteArray& text);
// The version information of a file; nullopt when it has none or cannot be read.
std::optional<VersionResource> readVersionResource(const QString& fileName);

}  // namespace platform
