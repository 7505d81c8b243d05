/*
 * Checks TVQButtonPanel, the bar of standard and custom buttons at a dialog's foot. The fixture
 * places a panel 400 pixels wide and 40 high at the bottom of a dialog that owns it. Relayout
 * happens through posted events, so each layout check runs settle first, and row() reports the
 * visible buttons from left to right by position. The tests cover each style's button set, right
 * alignment, caption translation, Enter and Escape, the wizard layout, custom buttons, and the
 * recreation of standard buttons when the style changes.
 */
#include "foundation/ui/VQButtonPanel.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/translation/_LanguageDLL.h"
#include "foundation/ui/WidgetTranslation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A dialog 400 pixels wide with the bar at its foot.
class ButtonPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog.resize(400, 200);
    // The panel is parented to the dialog, which deletes it; the fixture keeps only the raw
    // pointer.
    panel = new TVQButtonPanel(&dialog);
    panel->setGeometry(0, 160, 400, 40);
  }
  // Lets the posted relayout requests through.
  static void settle() {
    // This runs twice so that a relayout posted while the first batch is being delivered also
    // runs.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
  }
  // The visible buttons from left to right: object name and left edge.
  QList<std::pair<QString, int>> row() const {
    QList<std::pair<QString, int>> buttons;
    for (TVQControlButton* button : panel->Buttons().Items())
      if (!button->isHidden()) buttons.append({button->objectName(), button->x()});
    // The buttons are sorted by left edge, because the panel's item order need not match the order
    // on screen.
    std::sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return buttons;
  }

  QDialog dialog;
  TVQButtonPanel* panel = nullptr;
};

TEST(TVQButtonPanelStyles, EachStyleAllowsItsButtons) {
  // Bits() exposes each style's allowed set as a raw value, so any change to a style's buttons
  // shows up here.
  EXPECT_EQ(AllowedButtonTypes(dsDialog).Bits(), 263u);
  EXPECT_EQ(AllowedButtonTypes(dsWizard).Bits(), 508u);
  EXPECT_EQ(AllowedButtonTypes(dsInfo).Bits(), 257u);
  EXPECT_EQ(AllowedButtonTypes(dsCustom).Bits(), 511u);
}

TEST_F(ButtonPanelTest, ADialogBarShowsOkAndAbbruchRightAligned) {
  EXPECT_EQ(panel->height(), 40);
  ASSERT_NE(panel->GetButton(btUebernehmen), nullptr);  // created with the style
  // btUebernehmen belongs to the dialog style but is left out of this list, so it is hidden.
  panel->SetButtonsVisible({btOK, btAbbrechen});
  settle();
  EXPECT_TRUE(panel->GetButton(btUebernehmen)->isHidden());
  // From the right edge less 8, each 75 wide and 4 apart.
  EXPECT_EQ(row(), (QList<std::pair<QString, int>>{{QStringLiteral("btnOk"), 238}, {QStringLiteral("btnAbbrechen"), 317}}));
  EXPECT_EQ(panel->GetButton(btOK)->y(), 7);
  // With no translator installed, the captions keep their !! marker.
  EXPECT_EQ(panel->GetButton(btOK)->text(), QStringLiteral("!!OK"));
  EXPECT_EQ(panel->GetButton(btAbbrechen)->text(), QStringLiteral("!!Abbruch"));
  EXPECT_TRUE(panel->GetButton(btOK)->isDefault());
  EXPECT_TRUE(panel->GetButton(btAbbrechen)->Cancel());
}

// The bar's captions in each language of the libraries the build made; German spells OK as
// English does.
TEST_F(ButtonPanelTest, TheCaptionsSpeakEachLanguage) {
  InitializeLanguageDLL();
  InitializeWidgetTranslation();
  TVQLPluginManager languages;
  languages.SetFileName(QStringLiteral("install_"));
  languages.SetFolder(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR));
  SetPluginManager(&languages);
  const struct {
    const char* language;
    const char* ok;
    const char* cancel;
  } rows[] = {{"DE", "OK", "Abbruch"}, {"EN", "OK", "Cancel"}, {"FR", "OK", "Annuler"}};
  for (const auto& row : rows) {
    SetLanguage(QString::fromLatin1(row.language));
    // TranslateForm on the dialog reaches the panel's buttons, which are its descendants.
    TranslateForm(&dialog);
    EXPECT_EQ(panel->GetButton(btOK)->text(), QString::fromUtf8(row.ok)) << row.language;
    EXPECT_EQ(panel->GetButton(btAbbrechen)->text(), QString::fromUtf8(row.cancel)) << row.language;
  }
  SetPluginManager(nullptr);
  SetLanguage(QStringLiteral("DE"));
  SetWidgetTranslator(nullptr);
}

TEST_F(ButtonPanelTest, EnterClicksOkAndEscapeClicksAbbruchInsteadOfClosing) {
  int ok = 0;
  int cancel = 0;
  panel->SetOnClickOk([&](QObject*) { ++ok; });
  panel->SetOnClickAbbrechen([&](QObject*) { ++cancel; });
  panel->SetButtonsVisible({btOK, btAbbrechen});
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(cancel, 1);
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(ok, 1);
  // Without a visible cancel button Escape is left to the dialog.
  panel->SetButtonsVisible({btOK});
  // With only OK visible, the panel leaves Escape alone, so the dialog rejects and hides while the
  // cancel count stays at 1.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(cancel, 1);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ButtonPanelTest, AWizardBarReadsZurueckWeiterStartenWithWeiterAsDefault) {
  panel->SetDialogStyle(dsWizard);
  EXPECT_EQ(panel->GetButton(btOK), nullptr);  // freed with the dialog style
  panel->SetButtonsVisible({btZurueck, btWeiter, btStarten});
  settle();
  // Worked example: Starten starts at 392 - 89 = 303, Weiter at 303 - 4 - 75 = 224, and Zurueck at
  // 224 - 79 = 145.
  EXPECT_EQ(row(), (QList<std::pair<QString, int>>{{QStringLiteral("btnZurueck"), 145},
                                                   {QStringLiteral("btnWeiter"), 224},
                                                   {QStringLiteral("btnStarten"), 303}}));
  EXPECT_TRUE(panel->GetButton(btWeiter)->isDefault());
  EXPECT_EQ(panel->GetButton(btStarten)->width(), 89);
  // Both Schliessen and Ende act as cancel buttons of the wizard bar.
  EXPECT_TRUE(panel->GetButton(btSchliessen)->Cancel());
  EXPECT_TRUE(panel->GetButton(btEnde)->Cancel());
}

TEST_F(ButtonPanelTest, CustomButtonsGoRightToLeftOrFromTheLeftEdge) {
  panel->SetButtonsVisible({btOK, btCustom});
  TVQControlButton* first = panel->AddCustomButton(QStringLiteral("btnSave"), QStringLiteral("Save"));
  TVQControlButton* second = panel->AddCustomButton(QStringLiteral("btnPrint"), QStringLiteral("Print"), 60);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  settle();
  // After OK (317): the first added is the rightmost.
  EXPECT_EQ(first->x(), 317 - 4 - 75);
  // Worked example: OK sits at 392 - 75 = 317, the first custom button at 317 - 4 - 75 = 238, and
  // the 60-wide second one at 238 - 4 - 60 = 174.
  EXPECT_EQ(second->x(), first->x() - 4 - 60);
  panel->SetCustomButtonsLeft(true);
  // Moving the custom buttons to the left lays them out at once, without settle: the first starts
  // at the left edge 8, and the second follows its 75 pixels and a gap of 4.
  EXPECT_EQ(first->x(), 8);
  EXPECT_EQ(second->x(), 8 + 75 + 4);

  // A name that exists gives no button and changes nothing.
  EXPECT_EQ(panel->AddCustomButton(QStringLiteral("btnSave"), QStringLiteral("Again")), nullptr);
  EXPECT_EQ(panel->FindButtonByName(QStringLiteral("btnSave")), first);
  EXPECT_EQ(first->text(), QStringLiteral("Save"));

  // Without btCustom every custom button hides.
  panel->SetButtonsVisible({btOK});
  EXPECT_TRUE(first->isHidden());
  EXPECT_TRUE(second->isHidden());
}

// The installer's wizard changes its bar while the window is shown: buttons made then must show.
TEST_F(ButtonPanelTest, ButtonsMadeWhileTheFormIsShownShowAndTakeTheirPlaces) {
  dialog.resize(600, 200);
  panel->setGeometry(0, 160, 600, 40);
  dialog.show();
  // The style changes while the dialog is shown, so the wizard's buttons are created on a visible
  // form.
  panel->SetDialogStyle(dsWizard);
  TVQControlButton* custom = panel->AddCustomButton(QStringLiteral("btnSave"), QStringLiteral("Save"));
  ASSERT_NE(custom, nullptr);
  // After this settle the row works out as 592 - 89 = 503, then steps of 79 to 424, 345, 266 and
  // 187, then 187 - 4 - 81 = 102 for Übernehmen and 102 - 4 - 75 = 23 for the custom button.
  settle();
  for (TVQControlButton* button : panel->Buttons().Items()) EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
  // Right-aligned from 592: Starten 89 wide, Übernehmen 81, the others 75, 4 apart; the custom
  // button left of them.
  EXPECT_EQ(row(), (QList<std::pair<QString, int>>{{QStringLiteral("btnSave"), 23},
                                                   {QStringLiteral("btnUebernehmen"), 102},
                                                   {QStringLiteral("btnEnde"), 187},
                                                   {QStringLiteral("btnSchliessen"), 266},
                                                   {QStringLiteral("btnZurueck"), 345},
                                                   {QStringLiteral("btnWeiter"), 424},
                                                   {QStringLiteral("btnStarten"), 503}}));
}

TEST_F(ButtonPanelTest, AButtonThatHidesMakesTheBarLayOutAgainThroughTheQueue) {
  panel->SetButtonsVisible({btOK, btAbbrechen});
  settle();
  panel->GetButton(btAbbrechen)->hide();
  EXPECT_EQ(panel->GetButton(btOK)->x(), 238);  // not yet
  settle();
  // Once the posted request runs, OK takes the rightmost place at 392 - 75 = 317.
  EXPECT_EQ(panel->GetButton(btOK)->x(), 317);
}

TEST_F(ButtonPanelTest, ChangingTheStyleRecreatesTheStandardButtonsWithTheBarsEvents) {
  int ok = 0;
  panel->SetOnClickOk([&](QObject*) { ++ok; });
  TVQControlButton* custom = panel->AddCustomButton(QStringLiteral("btnExtra"), QStringLiteral("Extra"));
  // dsInfo recreates OK without Abbrechen or Übernehmen, keeps the custom button, and connects the
  // new OK to the handler set earlier.
  panel->SetDialogStyle(dsInfo);
  EXPECT_EQ(panel->GetButton(btAbbrechen), nullptr);
  EXPECT_EQ(panel->GetButton(btUebernehmen), nullptr);
  EXPECT_EQ(panel->FindButtonByName(QStringLiteral("btnExtra")), custom);
  ASSERT_NE(panel->GetButton(btOK), nullptr);
  panel->GetButton(btOK)->click();
  EXPECT_EQ(ok, 1);
  // A handler set later reaches the existing button.
  int other = 0;
  panel->SetOnClickOk([&](QObject*) { ++other; });
  panel->GetButton(btOK)->click();
  EXPECT_EQ(other, 1);
}

}  // namespace
