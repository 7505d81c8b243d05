/*
 * Tests one collected-error entry and the list that gathers them, on ConfiguredFormTest. The first
 * pair of tests covers a single entry: how GetText builds its line from the level label, the time,
 * the message translated into a chosen language and the details, and how SetError and Clear fill
 * and empty the entry. The next pair covers the cascade: it keeps its entries in call order, and
 * ShowMessage runs in two steps. It first asks through the recording dialog service, and only the
 * answer of the Details button opens the details form. That form shows the entries in the
 * configuration's viewer language.
 */
#include "config/forms/VQErrorCascade.h"

#include "config/forms/FVQErrorDetails.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQButtonPanel.h"

#include "tests/config/forms/FormsTestSupport.h"
#include "tests/foundation/ui/WhenShown.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <stdexcept>

namespace {

using testsupport::ConfiguredFormTest;

// SetError stamps the current time, so each test writes this fixed time over the stamp to make the
// expected lines exact.
const QDateTime kTime(QDate(2026, 3, 7), QTime(14, 5, 9));

// The library texts: 1 "Fehler" (Error, Erreur), 2 "Datei" (File, Fichier).
class TVQErrorTest : public ConfiguredFormTest {};

TEST_F(TVQErrorTest, TheLineShowsLabelTimeMessageAndDetailsEachFollowedByABlank) {
  struct Row {
    const char* name;
    quint8 level;
    QStringList details;
    QString language;
    QString expected;
  };
  // Each row picks a level, the details and a language. The label comes from the level, and the
  // message "!!Datei" is translated into the row's language. Details are appended, each followed
  // by a blank, and an unknown level gives empty brackets.
  const Row rows[] = {
      {"an error", kErrorLevelError, {}, QStringLiteral("FR"), QStringLiteral("[Erreur] 2026-03-07 14:05:09 | Fichier ")},
      {"no level: no label", kErrorLevelNone, {}, QStringLiteral("FR"), QStringLiteral("2026-03-07 14:05:09 | Fichier ")},
      {"two detail lines", kErrorLevelNone, {QStringLiteral("line 12"), QStringLiteral("line 40")}, QStringLiteral("EN"),
       QStringLiteral("2026-03-07 14:05:09 | File line 12 line 40 ")},
      // Without a language the message is English and the label in the current language.
      {"no language", kErrorLevelError, {}, QString(), QStringLiteral("[Fehler] 2026-03-07 14:05:09 | File ")},
      {"a warning", kErrorLevelWarning, {}, QStringLiteral("EN"), QStringLiteral("[Warnung] 2026-03-07 14:05:09 | File ")},
      {"an information", kErrorLevelInfo, {}, QStringLiteral("EN"), QStringLiteral("[Info] 2026-03-07 14:05:09 | File ")},
      {"an unknown level", 9, {}, QStringLiteral("EN"), QStringLiteral("[] 2026-03-07 14:05:09 | File ")},
  };
  // German is set first, so the rows show that GetText uses the row's language and not the current
  // one. The check after the loop confirms that GetText leaves the current language as it was.
  SetLanguage(QStringLiteral("DE"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TVQError error;
    error.SetError(QStringLiteral("!!Datei"), &row.details, row.level);
    // This must come after SetError, because SetError overwrites Time with the current time.
    error.Time = kTime;
    EXPECT_EQ(error.GetText(row.language), row.expected);
  }
  EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));
}

TEST_F(TVQErrorTest, SetErrorStampsTheTimeAndCopiesTheDetailsAndClearEmptiesTheEntry) {
  QStringList details{QStringLiteral("first")};
  TVQError error;
  const QDateTime before = QDateTime::currentDateTime();
  error.SetError(QStringLiteral("Error at SQL"), &details, kErrorLevelWarning);
  // Appending to the caller's list after SetError shows that the entry keeps its own copy of the
  // details.
  details << QStringLiteral("second");
  EXPECT_EQ(error.Details, QStringList{QStringLiteral("first")});
  // The stamp must lie between one second before the call and the moment of the check.
  EXPECT_GE(error.Time, before.addSecs(-1));
  EXPECT_LE(error.Time, QDateTime::currentDateTime());

  // A null details pointer empties the details left over from the previous call; they are not
  // kept.
  error.SetError(QStringLiteral("again"), nullptr, kErrorLevelError);
  EXPECT_TRUE(error.Details.isEmpty());
  error.Clear();
  EXPECT_TRUE(error.Message.isEmpty());
  EXPECT_EQ(error.Level, kErrorLevelNone);
  // Clear sets the time to this fixed value, not to an invalid QDateTime.
  EXPECT_EQ(error.Time, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

class TVQErrorCascadeTest : public ConfiguredFormTest {};

TEST_F(TVQErrorCascadeTest, KeepsTheEntriesInTheOrderTheyCame) {
  TVQErrorCascade cascade;
  const QStringList details{QStringLiteral("SELECT * FROM PARTS")};
  cascade.AddError(QStringLiteral("Table missing"), &details, kErrorLevelError);
  // AddErrors adds one entry per message, all with the one level and no details. Together with the
  // AddError before it, the list holds three entries in call order.
  cascade.AddErrors({QStringLiteral("first warning"), QStringLiteral("second warning")}, kErrorLevelWarning);
  ASSERT_EQ(cascade.Count(), 3);
  EXPECT_EQ(cascade.GetError(0)->Details, details);
  EXPECT_EQ(cascade.GetError(2)->Message, QStringLiteral("second warning"));
  EXPECT_EQ(cascade.GetError(2)->Level, kErrorLevelWarning);
  EXPECT_TRUE(cascade.GetError(1)->Details.isEmpty());
  // Index 3 equals Count, so GetError raises Exception rather than returning null.
  EXPECT_THROW(cascade.GetError(3), Exception);
  cascade.Clear();
  EXPECT_EQ(cascade.Count(), 0);
}

TEST_F(TVQErrorCascadeTest, ShowMessageOpensTheDetailsOnlyWhenTheUserAsksForThem) {
  TVQErrorCascade cascade;
  cascade.AddError(QStringLiteral("!!Datei"), nullptr, kErrorLevelError);
  cascade.GetError(0)->Time = kTime;
  const std::runtime_error failure("Connection refused");

  // The first answer is Ok, so the details form must not open. The exception's message is appended
  // to the caption after CR LF. The dialog offers No, captioned Details..., before Ok.
  dialogs.answerNextMessage(mrOk);
  cascade.ShowMessage(QStringLiteral("Warnings"), &failure, mtError, QString(), QString(), QString());
  ASSERT_EQ(dialogs.messages().size(), 1);
  const DialogRequest& request = dialogs.messages().first();
  EXPECT_EQ(request.text, QStringLiteral("Warnings\r\nConnection refused"));
  EXPECT_EQ(request.type, mtError);
  EXPECT_EQ(request.buttons, (QList<int>{mrNo, mrOk}));
  EXPECT_EQ(request.buttonCaptions.value(0), QStringLiteral("Details..."));

  // The configuration's viewer language is French.
  config.SetViewerLanguage(QStringLiteral("FR"));
  QStringList shown;
  QString caption;
  // The handler runs when the details form appears. It records the lines and the caption and then
  // clicks the close button, so that ShowMessage can return.
  testsupport::whenShown<TFormVQErrorDetails>([&](TFormVQErrorDetails* details) {
    shown = details->Lines();
    caption = details->GetCaption();
    details->ButtonPanel()->GetButton(btSchliessen)->click();
  });
  dialogs.answerNextMessage(mrNo);
  // Answering No, the Details button, opens the form. With no exception the message text is only
  // the caption. The last argument becomes the form's caption.
  cascade.ShowMessage(QStringLiteral("Warnings"), nullptr, mtWarning, tempDir(), QStringLiteral("db.log"),
                      QStringLiteral("Datenbank"));
  EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("Warnings"));
  EXPECT_EQ(shown, QStringList{QStringLiteral("[Erreur] 2026-03-07 14:05:09 | Fichier ")});
  EXPECT_EQ(caption, QStringLiteral("Datenbank"));
}

}  // namespace
