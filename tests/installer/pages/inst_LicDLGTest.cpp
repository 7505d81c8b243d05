/*
 * Checks that the licence page loads the agreement of the chosen installation language from the
 * medium and falls back to the English file when that language has none. It must decode UTF-16 in
 * either byte order, UTF-8 with or without a byte order mark, and 8-bit text. Each row writes the
 * files, sets INSTSPRACHE, enters the page and compares the edit's text. Leaving the page must
 * empty the edit again.
 */
#include "installer/pages/inst_LicDLG.h"

#include "tests/installer/pages/PageFixture.h"

#include <QPlainTextEdit>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

using testsupport::PageTest;

const QString kText = QStringLiteral("Lizenz für Größe\nZweite Zeile");

QByteArray encoded(const char* encoding) {
  // The files get CRLF line ends while the expected text has plain LF, so the CRLF pairs must not
  // survive into the edit.
  const QString crlf = QString(kText).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const QByteArray name(encoding);
  if (name == "utf-8-bom") return "\xEF\xBB\xBF" + crlf.toUtf8();
  if (name == "utf-8") return crlf.toUtf8();
  if (name == "8-bit") return crlf.toLatin1();  // Windows-1252 and Latin-1 agree on these letters
  // Both UTF-16 forms are written with a byte order mark, so the byte order can be told from the
  // file itself.
  QStringEncoder encoder(name == "utf-16le" ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
  return encoder.encode(crlf);
}

struct LicenceRow {
  const char* name;
  const char* language;
  const char* ownFileEncoding;  // empty: the language has no file of its own
  const char* englishEncoding;  // empty: no English file
  const char* shown;            // "own", "english" or ""
};

class LicencePage : public PageTest, public ::testing::WithParamInterface<LicenceRow> {};

TEST_P(LicencePage, ShowsTheAgreementOfTheLanguageElseTheEnglishOneInAnyEncoding) {
  const LicenceRow& row = GetParam();
  const QString language = QLatin1String(row.language);
  if (*row.ownFileEncoding != 0) writeFile(QStringLiteral("medium/") + language + QStringLiteral("_licence.txt"), encoded(row.ownFileEncoding));
  if (*row.englishEncoding != 0)
    writeFile(QStringLiteral("medium/EN_licence.txt"), encoded(row.englishEncoding).replace("Lizenz", "Licence"));
  setParam("INSTSPRACHE", language);
  auto* page = makePage<TInstLicDlg>();
  page->EnterPage();
  const QString shown = QLatin1String(row.shown);
  // An empty shown expects an empty edit: with no file at all the page shows nothing.
  const QString expected = shown == QLatin1String("own")       ? kText
                           : shown == QLatin1String("english") ? QString(kText).replace(QStringLiteral("Lizenz"), QStringLiteral("Licence"))
                                                               : QString();
  EXPECT_EQ(page->Edit1->toPlainText(), expected);
  page->ShowInHost(host->pageHost);
  page->ShowInHost(nullptr);
  // Leaving the page through a null host must clear the agreement from the edit.
  EXPECT_EQ(page->Edit1->toPlainText(), QString());
}

INSTANTIATE_TEST_SUITE_P(inst_LicDLG, LicencePage,
                         ::testing::Values(LicenceRow{"OwnUtf16LittleEndian", "FR", "utf-16le", "utf-8", "own"},
                                           LicenceRow{"OwnUtf16BigEndian", "DE", "utf-16be", "", "own"},
                                           LicenceRow{"EnglishFallbackUtf8WithMark", "FR", "", "utf-8-bom", "english"},
                                           LicenceRow{"EnglishFallbackUtf8WithoutMark", "FR", "", "utf-8", "english"},
                                           LicenceRow{"EnglishFallback8Bit", "IT", "", "8-bit", "english"},
                                           LicenceRow{"NoAgreementAtAll", "FR", "", "", ""}),
                         [](const ::testing::TestParamInfo<LicenceRow>& row) { return std::string(row.param.name); });

}  // namespace
