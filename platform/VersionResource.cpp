/*
 * Writes, parses and queries a text block of version strings framed by begin and end marker lines.
 * readVersionResource finds the block in a named section of a little-endian ELF file. In any other
 * file it finds the block at a line start within the first megabyte. value and setValue look
 * strings up by translation and name, both without regard to case.
 */
#include "platform/VersionResource.h"

#include <QFile>

#include <elf.h>

#include <cstring>

namespace platform {

namespace {

constexpr char kBeginMarker[] = "ORL-VERSIONINFO";
constexpr char kEndMarker[] = "END-ORL-VERSIONINFO";
// A data file carries its block near its start; nothing larger is searched.
constexpr qint64 kDataSearchLimit = 1024 * 1024;
// The block of a program is a few hundred bytes; a larger section is not ours.
constexpr quint64 kSectionLimit = 64 * 1024;

// A short read counts as failure, so a truncated file ends the lookup instead of leaving partly
// filled headers.
bool readAt(QFile& file, quint64 offset, void* buffer, qint64 size) {
  return file.seek(static_cast<qint64>(offset)) && file.read(static_cast<char*>(buffer), size) == size;
}

// The contents of the named section of a little-endian ELF file (32 or 64 bit).
template <typename Ehdr, typename Shdr>
std::optional<QByteArray> elfSection(QFile& file, const char* wanted) {
  Ehdr header;
  if (!readAt(file, 0, &header, sizeof header)) return std::nullopt;
  // The file is rejected before any section header is read when it has no section headers, an
  // entry size other than this class's Shdr, or a name-table index past the table.
  if (header.e_shoff == 0 || header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 ||
      header.e_shstrndx >= header.e_shnum)
    return std::nullopt;
  auto sectionHeader = [&](unsigned index, Shdr& section) {
    return readAt(file, header.e_shoff + static_cast<quint64>(index) * sizeof(Shdr), &section, sizeof section);
  };
  Shdr names;
  if (!sectionHeader(header.e_shstrndx, names) || names.sh_size > kSectionLimit) return std::nullopt;
  QByteArray nameTable(static_cast<qsizetype>(names.sh_size), '\0');
  if (!readAt(file, names.sh_offset, nameTable.data(), nameTable.size())) return std::nullopt;
  const auto wantedLength = static_cast<qsizetype>(std::strlen(wanted));
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Shdr section;
    if (!sectionHeader(i, section)) return std::nullopt;
    const auto nameOffset = static_cast<qsizetype>(section.sh_name);
    // The wanted name plus its terminating null must lie inside the table, so strcmp stays within
    // it.
    if (nameOffset + wantedLength >= nameTable.size()) continue;
    if (std::strcmp(nameTable.constData() + nameOffset, wanted) != 0) continue;
    // The first section with the wanted name decides the result. A section with no file contents
    // (SHT_NOBITS) or one over 64 KiB ends the search without later sections being tried.
    if (section.sh_type == SHT_NOBITS || section.sh_size > kSectionLimit) return std::nullopt;
    QByteArray contents(static_cast<qsizetype>(section.sh_size), '\0');
    if (!readAt(file, section.sh_offset, contents.data(), contents.size())) return std::nullopt;
    return contents;
  }
  return std::nullopt;
}

}  // namespace

QString VersionResource::value(const QString& name, const QString& translation) const {
  // An empty translation, or one equal to defaultTranslation, asks for the default strings, which
  // are those stored with no translation or under defaultTranslation.
  const bool wantsDefault = translation.isEmpty() ||
                            (!defaultTranslation.isEmpty() &&
                             translation.compare(defaultTranslation, Qt::CaseInsensitive) == 0);
  for (const auto& [key, text] : strings) {
    if (key.second.compare(name, Qt::CaseInsensitive) != 0) continue;
    const bool isDefault = key.first.isEmpty() || (!defaultTranslation.isEmpty() &&
                                                   key.first.compare(defaultTranslation, Qt::CaseInsensitive) == 0);
    // The first stored string that matches wins, so an untranslated entry listed before a
    // default-translation one is the one returned.
    if (wantsDefault ? isDefault : key.first.compare(translation, Qt::CaseInsensitive) == 0) return text;
  }
  return {};
}

void VersionResource::setValue(const QString& name, const QString& text, const QString& translation) {
  // Translation is matched exactly, so a value set with an empty translation never replaces one
  // stored under defaultTranslation. A pair that is not found is appended at the end.
  for (auto& [key, stored] : strings) {
    if (key.first.compare(translation, Qt::CaseInsensitive) == 0 &&
        key.second.compare(name, Qt::CaseInsensitive) == 0) {
      stored = text;
      return;
    }
  }
  strings.append({{translation, name}, text});
}

QByteArray formatVersionResource(const VersionResource& resource) {
  QByteArray text = QByteArray(kBeginMarker) + '\n';
  if (!resource.defaultTranslation.isEmpty()) text += "Translation=" + resource.defaultTranslation.toUtf8() + '\n';
  for (const auto& [key, value] : resource.strings) {
    if (!key.first.isEmpty()) text += key.first.toUtf8() + '\\';
    // A line break would end the value early; version strings never need one.
    QString flat = value;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    text += key.second.toUtf8() + '=' + flat.toUtf8() + '\n';
  }
  text += QByteArray(kEndMarker) + '\n';
  return text;
}

std::optional<VersionResource> parseVersionResource(const QByteArray& text) {
  const QList<QByteArray> lines = text.split('\n');
  auto clean = [](QByteArray line) {
    if (line.endsWith('\r')) line.chop(1);
    return line;
  };
  if (lines.isEmpty() || clean(lines.first()) != kBeginMarker) return std::nullopt;
  VersionResource resource;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = clean(lines.at(i));
    if (line == kEndMarker) return resource;
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0) return std::nullopt;  // not a block of ours after all
    QString key = QString::fromUtf8(line.left(equals));
    const QString value = QString::fromUtf8(line.mid(equals + 1));
    // A key "Translation" in any case sets the default translation, and a later one overrides an
    // earlier one.
    if (key.compare(QLatin1String("Translation"), Qt::CaseInsensitive) == 0) {
      resource.defaultTranslation = value;
      continue;
    }
    QString translation;
    // For "en\FileVersion" the translation is "en" and the name is "FileVersion"; a key without a
    // backslash has an empty translation.
    const qsizetype backslash = key.indexOf(QLatin1Char('\\'));
    if (backslash >= 0) {
      translation = key.left(backslash);
      key = key.mid(backslash + 1);
    }
    resource.strings.append({{translation, key}, value});
  }
  return std::nullopt;  // no end marker: cut off
}

std::optional<VersionResource> readVersionResource(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  unsigned char ident[EI_NIDENT] = {};
  if (file.read(reinterpret_cast<char*>(ident), EI_NIDENT) == EI_NIDENT &&
      std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
    // A big-endian ELF file returns here without the data scan below.
    if (ident[EI_DATA] != ELFDATA2LSB) return std::nullopt;
    std::optional<QByteArray> section;
    if (ident[EI_CLASS] == ELFCLASS64)
      section = elfSection<Elf64_Ehdr, Elf64_Shdr>(file, kVersionSectionName);
    else if (ident[EI_CLASS] == ELFCLASS32)
      section = elfSection<Elf32_Ehdr, Elf32_Shdr>(file, kVersionSectionName);
    if (!section) return std::nullopt;
    return parseVersionResource(*section);
  }
  if (!file.seek(0)) return std::nullopt;
  // Only the first MiB is searched, so a block that lies further in, or that the limit cuts off
  // before its end marker, is not found.
  const QByteArray data = file.read(kDataSearchLimit);
  const QByteArray marker = QByteArray(kBeginMarker) + '\n';
  const QByteArray markerCrLf = QByteArray(kBeginMarker) + "\r\n";
  // Only marker lines that start at offset 0 or right after a newline are tried, and a candidate
  // that fails to parse sends the scan on to later ones.
  for (qsizetype at = 0; at < data.size();) {
    const QByteArray rest = QByteArray::fromRawData(data.constData() + at, data.size() - at);
    if (rest.startsWith(marker) || rest.startsWith(markerCrLf)) {
      if (auto found = parseVersionResource(data.mid(at))) return found;
    }
    const qsizetype next = data.indexOf('\n', at);
    if (next < 0) break;
    at = next + 1;
  }
  return std::nullopt;
}

}  // namespace platform
