// Builds the language libraries from the sources and the translation tables.
//
// The German library holds every "!!" text of the C++ sources under the given folders, numbered by
// the numbering table (a text keeps its number for good; a text the table does not know yet gets
// the next free number, in text order, until the table is updated). The other languages come from
// their translation tables (German key text, TAB, translation).
//
//   orl_langgen --root <folder> --scan <folder>... --table <texts.tsv> --language <lang_xx.tsv>...
//               --version <file version> --prefix <name prefix> --extension <ext>
//               (--output <folder> | --check | --update-table)
//
// --check fails when the numbering table lacks a text of the sources or English lacks a text;
// --update-table gives the new texts of the sources their numbers in the numbering table.

#include "foundation/translation/LanguageLibraryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

// The command line as parse reads it. --scan and --language may be given several times and collect
// their values in order; check and updateTable stay false unless their switch appears.
struct Options {
  QString root;
  QStringList scanFolders;
  QString table;
  QStringList languages;
  QString version;
  QString prefix;
  QString extension;
  QString output;
  bool check = false;
  bool updateTable = false;
};

// Every message of the generator goes to standard error, one line each, so standard output stays
// empty.
void say(const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }

// Exit code 2 marks an error, apart from the 1 that a failed --check returns and the 0 of success;
// nothing after this call runs.
[[noreturn]] void fail(const QString& text) {
  say(QStringLiteral("orl_langgen: ") + text);
  std::exit(2);
}

// Reads a UTF-8 file as lines with carriage returns removed, so Windows line ends read the same.
// The empty piece after a final newline is dropped, so "a\nb\n" gives two lines and an empty file
// gives none.
QStringList readLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read %1").arg(path));
  QString text = QString::fromUtf8(file.readAll());
  text.remove(u'\r');
  QStringList lines = text.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// --- Scanning C++ sources for "!!" literals ---

// Appends the code point to the text as UTF-16.
void appendCodePoint(QString& text, char32_t codePoint) {
  // fromUcs4 turns a code point above U+FFFF into a surrogate pair, so U+1F600 adds two UTF-16
  // units.
  const char32_t units[1] = {codePoint};
  text += QString::fromUcs4(units, 1);
}

// Decodes the body of an ordinary string literal (UTF-8 source, C++ escapes).
QString decodeLiteral(const QByteArray& body) {
  QString out;
  QByteArray pending;  // UTF-8 bytes not yet decoded
  const auto flush = [&] {
    out += QString::fromUtf8(pending);
    pending.clear();
  };
  for (qsizetype i = 0; i < body.size(); ++i) {
    const char c = body.at(i);
    // A backslash that is the last byte has nothing to escape and is kept as it stands.
    if (c != '\\' || i + 1 >= body.size()) {
      pending += c;
      continue;
    }
    const char e = body.at(++i);
    // Reads up to maxDigits hex digits after the escape letter, moving i onto the last one: "\x41"
    // gives 0x41, and an escape with no digits gives 0.
    const auto hexDigits = [&](int maxDigits) {
      uint value = 0;
      int n = 0;
      while (n < maxDigits && i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body.at(i + 1)))) {
        value = value * 16 + uint(QByteArray(1, body.at(++i)).toUInt(nullptr, 16));
        ++n;
      }
      return value;
    };
    switch (e) {
      case 'n': pending += '\n'; break;
      case 't': pending += '\t'; break;
      case 'r': pending += '\r'; break;
      case 'a': pending += '\a'; break;
      case 'b': pending += '\b'; break;
      case 'f': pending += '\f'; break;
      case 'v': pending += '\v'; break;
      case 'x': pending += char(hexDigits(2)); break;
      case 'u':
        flush();
        appendCodePoint(out, char32_t(hexDigits(4)));
        break;
      case 'U':
        flush();
        appendCodePoint(out, char32_t(hexDigits(8)));
        break;
      default:
        if (e >= '0' && e <= '7') {
          uint value = uint(e - '0');
          // Up to three octal digits in all, the first being e: "\101" gives 1*64 + 0*8 + 1 = 65.
          for (int n = 0; n < 2 && i + 1 < body.size() && body.at(i + 1) >= '0' && body.at(i + 1) <= '7'; ++n)
            value = value * 8 + uint(body.at(++i) - '0');
          pending += char(value);
        } else {
          pending += e;  // \\ \" \' \?
        }
    }
  }
  // Decodes the bytes that follow the last escape.
  flush();
  return out;
}

// Every string literal of the source, adjacent literals joined; comments, character literals and
// raw strings are skipped.
QStringList stringLiterals(const QByteArray& source) {
  QStringList literals;
  std::optional<QString> current;  // the literal being joined with its neighbours
  qsizetype i = 0;
  const qsizetype n = source.size();
  // Closes the literal being joined, if any. A raw string, a character literal or any token other
  // than blanks, comments and encoding prefixes ends the run of adjacent literals.
  const auto endCurrent = [&] {
    if (current) literals << *current;
    current.reset();
  };
  while (i < n) {
    const char c = source.at(i);
    // A line comment runs to the newline. Skipping it does not end the current literal, so "a"
    // followed by a comment and "b" on the next line still join.
    if (c == '/' && i + 1 < n && source.at(i + 1) == '/') {
      while (i < n && source.at(i) != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && source.at(i + 1) == '*') {
      const qsizetype end = source.indexOf("*/", i + 2);
      // An unclosed block comment ends the scan.
      i = end < 0 ? n : end + 2;
      continue;
    }
    // A raw string's contents are neither decoded nor collected. Its closing sequence is ')' plus
    // the delimiter plus a quote, e.g. )x" for a raw string opened with R"x(.
    if (c == 'R' && i + 1 < n && source.at(i + 1) == '"') {
      // Raw string: R"delim( ... )delim"
      const qsizetype open = source.indexOf('(', i + 2);
      // Without an opening parenthesis the scan stops; the literal joined so far is still kept by
      // the endCurrent after the loop.
      if (open < 0) break;
      const QByteArray close = ')' + source.mid(i + 2, open - i - 2) + '"';
      const qsizetype end = source.indexOf(close, open + 1);
      endCurrent();
      i = end < 0 ? n : end + close.size();
      continue;
    }
    // A quote right after a digit is a digit separator, as in 1'000, and not a character literal.
    if (c == '\'' && i > 0 && std::isdigit(static_cast<unsigned char>(source.at(i - 1)))) {
      ++i;  // digit separator: 1'000
      continue;
    }
    if (c == '\'') {
      ++i;
      while (i < n && source.at(i) != '\'') i += source.at(i) == '\\' ? 2 : 1;
      ++i;
      endCurrent();
      continue;
    }
    if (c == '"') {
      qsizetype j = i + 1;
      while (j < n && source.at(j) != '"') j += source.at(j) == '\\' ? 2 : 1;
      const QString text = decodeLiteral(source.mid(i + 1, j - i - 1));
      // Adjacent literals join as the compiler joins them: "!!Datei " followed by "öffnen" gives
      // "!!Datei öffnen".
      current = current ? *current + text : text;
      i = j + 1;
      continue;
    }
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    // Encoding prefixes (u8, u, U, L) directly before a quote belong to the literal.
    const bool prefix = (c == 'u' || c == 'U' || c == 'L' || c == '8') && i + 1 < n &&
                        (source.at(i + 1) == '"' || (source.at(i + 1) == '8' && i + 2 < n && source.at(i + 2) == '"'));
    if (!blank && !prefix) endCurrent();
    ++i;
  }
  // Keeps the literal that reaches the end of the source.
  endCurrent();
  return literals;
}

// The texts of every "!!" literal in .cpp and .h files of the folders and their subfolders,
// without the marker. It is a set, so a text used in several places counts once; a bare "!!" is
// left out.
QSet<QString> scanTexts(const QStringList& folders) {
  QSet<QString> texts;
  for (const QString& folder : folders) {
    QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read %1").arg(file.fileName()));
      for (const QString& literal : stringLiterals(file.readAll()))
        if (literal.startsWith(QStringLiteral("!!")) && literal.size() > 2) texts.insert(literal.mid(2));
    }
  }
  return texts;
}

// --- Tables ---

struct Numbering {
  // Two maps kept in step; readNumbering refuses a repeated number or text, so they pair numbers
  // and texts one to one.
  QMap<int, QString> byNumber;
  QMap<QString, int> byText;
};

// Lines are "number TAB escaped text"; blank lines and # comments are skipped. A line without a
// number before its tab, a number below 1, or a number or text seen before stops the run.
Numbering readNumbering(const QString& path) {
  Numbering numbering;
  for (const QString& line : readLines(path)) {
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const qsizetype tab = line.indexOf(u'\t');
    bool ok = false;
    // tab > 0 demands at least one character before the tab; a line with no tab gives number 0 and
    // fails.
    const int number = tab > 0 ? line.left(tab).toInt(&ok) : 0;
    if (!ok || number < 1) fail(QStringLiteral("%1: bad line \"%2\"").arg(path, line));
    const QString text = UnescapeLanguageText(line.mid(tab + 1));
    if (numbering.byNumber.contains(number) || numbering.byText.contains(text))
      fail(QStringLiteral("%1: number or text twice: \"%2\"").arg(path, line));
    numbering.byNumber.insert(number, text);
    numbering.byText.insert(text, number);
  }
  return numbering;
}

// One --language file: its @ headers become the library header, its lines the translations looked
// up by German key text.
struct LanguageTable {
  QString path;
  TLanguageLibraryData header;
  QMap<QString, QString> translations;  // German key text to translation
};

// Lines are "@Name=value" headers or "German key TAB translation", both sides unescaped. An
// unknown header, a line without a key before its tab, a key seen twice or a missing @SPK header
// stops the run.
LanguageTable readLanguageTable(const QString& path) {
  LanguageTable table;
  table.path = path;
  for (const QString& line : readLines(path)) {
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line.startsWith(u'@')) {
      const qsizetype eq = line.indexOf(u'=');
      const QString name = line.mid(1, eq - 1);
      const QString value = line.mid(eq + 1);
      if (eq < 0) fail(QStringLiteral("%1: bad header \"%2\"").arg(path, line));
      if (name == QLatin1String("Author")) table.header.author = value;
      else if (name == QLatin1String("Description")) table.header.description = value;
      else if (name == QLatin1String("SPK")) table.header.code = value;
      else if (name == QLatin1String("FullName")) table.header.fullName = value;
      else if (name == QLatin1String("SpkId")) table.header.languageId = value.toInt();
      else fail(QStringLiteral("%1: unknown header \"%2\"").arg(path, name));
      continue;
    }
    const qsizetype tab = line.indexOf(u'\t');
    if (tab <= 0) fail(QStringLiteral("%1: bad line \"%2\"").arg(path, line));
    const QString key = UnescapeLanguageText(line.left(tab));
    if (table.translations.contains(key)) fail(QStringLiteral("%1: text twice: \"%2\"").arg(path, key));
    table.translations.insert(key, UnescapeLanguageText(line.mid(tab + 1)));
  }
  if (table.header.code.isEmpty()) fail(QStringLiteral("%1: no @SPK header").arg(path));
  return table;
}

// The table's numbers, with provisional numbers after the highest for texts it does not know.
QMap<int, QString> numberTexts(const Numbering& numbering, const QSet<QString>& found, QStringList& fresh) {
  // Known texts keep their numbers, gaps included, and the new ones count on from the highest:
  // with numbers 1, 2 and 5 and new texts "B" and "A", A gets 6 and B gets 7.
  QMap<int, QString> numbered = numbering.byNumber;
  int next = numbered.isEmpty() ? 1 : numbered.lastKey() + 1;
  for (const QString& text : found)
    if (!numbering.byText.contains(text)) fresh << text;
  // Sorting makes the provisional numbers independent of the set's iteration order, so repeated
  // runs give the same numbers until the table is updated.
  fresh.sort();
  for (const QString& text : fresh) numbered.insert(next++, text);
  return numbered;
}

Options parse(const QStringList& args) {
  Options options;
  // Index 0 is the program name. value() takes the next argument and moves i past it, so "--root
  // src" consumes both.
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    const auto value = [&]() -> QString {
      if (i + 1 >= args.size()) fail(QStringLiteral("%1 needs a value").arg(arg));
      return args.at(++i);
    };
    if (arg == QLatin1String("--root")) options.root = value();
    else if (arg == QLatin1String("--scan")) options.scanFolders << value();
    else if (arg == QLatin1String("--table")) options.table = value();
    else if (arg == QLatin1String("--language")) options.languages << value();
    else if (arg == QLatin1String("--version")) options.version = value();
    else if (arg == QLatin1String("--prefix")) options.prefix = value();
    else if (arg == QLatin1String("--extension")) options.extension = value();
    else if (arg == QLatin1String("--output")) options.output = value();
    else if (arg == QLatin1String("--check")) options.check = true;
    else if (arg == QLatin1String("--update-table")) options.updateTable = true;
    else fail(QStringLiteral("unknown argument %1").arg(arg));
  }
  if (options.table.isEmpty() || options.languages.isEmpty())
    fail(QStringLiteral("--table and --language are needed"));
  // In run, --update-table wins over the other modes, then --check; --output is only used when
  // neither is given.
  if (options.output.isEmpty() && !options.check && !options.updateTable)
    fail(QStringLiteral("one of --output, --check, --update-table is needed"));
  return options;
}

// The key texts of the German library sit at Offset + n; the offset doubles when the texts would
// reach it, as the manager expects.
int keyOffset(int count) { return count >= 4000 ? 8000 : 4000; }

int run(const Options& options) {
  QStringList folders;
  // Scan folders are taken relative to --root.
  for (const QString& folder : options.scanFolders) folders << QDir(options.root).filePath(folder);
  const QSet<QString> found = scanTexts(folders);
  const Numbering numbering = readNumbering(options.table);
  QStringList fresh;
  const QMap<int, QString> numbered = numberTexts(numbering, found, fresh);

  QList<LanguageTable> tables;
  for (const QString& path : options.languages) tables << readLanguageTable(path);

  // Appends only the provisional numbers, that is the new texts, escaped like the other lines.
  // Known lines stay as they are, and no library is written.
  if (options.updateTable) {
    QFile file(options.table);
    if (!file.open(QIODevice::Append)) fail(QStringLiteral("cannot write %1").arg(options.table));
    for (auto it = numbered.cbegin(); it != numbered.cend(); ++it)
      if (!numbering.byNumber.contains(it.key()))
        file.write((QString::number(it.key()) + u'\t' + EscapeLanguageText(it.value()) + u'\n').toUtf8());
    say(QStringLiteral("%1 new text(s) numbered in %2").arg(fresh.size()).arg(options.table));
    return 0;
  }

  QStringList missingEnglish;
  // Only tables whose @SPK is EN are checked, against every numbered text, new ones included.
  for (const LanguageTable& table : tables) {
    if (table.header.code != QLatin1String("EN")) continue;
    for (const QString& text : numbered)
      if (!table.translations.contains(text)) missingEnglish << text;
  }

  // With --check the exit code is 1 when any text lacks a number or an English translation, and 0
  // otherwise.
  if (options.check) {
    for (const QString& text : fresh) say(QStringLiteral("not numbered yet: ") + text);
    for (const QString& text : missingEnglish) say(QStringLiteral("no English text: ") + text);
    if (fresh.isEmpty() && missingEnglish.isEmpty()) return 0;
    say(QStringLiteral("Run the build target update_language_table to number new texts, and add every German "
                       "text with its English translation to %1.")
            .arg(QStringLiteral("foundation/translation/languages/lang_en.tsv")));
    return 1;
  }

  // Without --check the same gaps only warn, and the libraries are written with the provisional
  // numbers.
  for (const QString& text : fresh) say(QStringLiteral("warning: provisional number for new text: ") + text);
  for (const QString& text : missingEnglish) say(QStringLiteral("warning: no English text: ") + text);

  // count is the highest number, not the number of texts: with numbers 1 to 3 and 10 it is 10. It
  // becomes maxEntry and selects the key offset.
  const int count = numbered.isEmpty() ? 0 : numbered.lastKey();
  QDir().mkpath(options.output);
  for (const LanguageTable& table : tables) {
    TLanguageLibraryData data = table.header;
    data.version = options.version;
    data.maxEntry = count;
    // The German library holds each text twice, at n and at keyOffset(count) + n, so with count 10
    // a text numbered 3 also sits at 4003. Other languages get only the texts their table
    // translates, under the same number; an untranslated text is left out of that library.
    const bool german = data.code == QLatin1String("DE");
    for (auto it = numbered.cbegin(); it != numbered.cend(); ++it) {
      if (german) {
        data.texts.insert(it.key(), it.value());
        data.texts.insert(keyOffset(count) + it.key(), it.value());
      } else if (const auto translation = table.translations.constFind(it.value());
                 translation != table.translations.cend()) {
        data.texts.insert(it.key(), translation.value());
      }
    }
    // With prefix "orl", @SPK "EN" and extension "lib" this gives "orllang_en.lib"; one file is
    // written per --language table.
    const QString name =
        options.prefix + QStringLiteral("lang_") + data.code.toLower() + u'.' + options.extension;
    WriteLanguageLibrary(QDir(options.output).filePath(name), data);
  }
  return 0;
}

}  // namespace

// Exceptions from Qt or the standard library end like any other error, with exit code 2.
int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  try {
    return run(parse(application.arguments()));
  } catch (const std::exception& e) {
    fail(QString::fromUtf8(e.what()));
  }
}
