/*
 * Runs the demonstration form against the language libraries the build placed in
 * ORL_LANGUAGE_LIBRARY_DIR. The fixture installs a plugin manager globally and restores the global
 * language state afterwards. The tests check the libraries' versions and completeness, the form's
 * texts after each SetLanguage and Retranslate pair, its tab order, and that a rendering differs
 * between languages.
 */
#include "foundation/ui/demo/TestWindow.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/translation/_LanguageDLL.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// The test window over the language libraries the build made.
class TTestWindowFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeTestWindowUnits();
    // The file name acts as a prefix; the libraries found with it supply the codes DE, EN and FR
    // checked below.
    manager.SetFileName(QStringLiteral("install_"));
    manager.SetFolder(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR));
    SetPluginManager(&manager);
  }
  void TearDown() override {
    // Global state is reset so that later tests start with no manager, the German language and no
    // widget translator.
    SetPluginManager(nullptr);
    SetLanguage(QStringLiteral("DE"));
    SetWidgetTranslator(nullptr);
  }
  TVQLPluginManager manager;
};

// Returns the translatable texts in a fixed order, so a single list comparison covers the caption,
// labels, tool tip, header and buttons.
QStringList textsOf(const TTestWindowForm& form) {
  return {form.GetCaption(),
          form.Welcome()->text(),
          form.Mode()->title(),
          form.Full()->text(),
          form.Full()->toolTip(),
          form.Network()->text(),
          form.StartCatalogue()->text(),
          form.Languages()->horizontalHeaderItem(0)->text(),
          form.Back()->text(),
          form.Next()->text(),
          form.Cancel()->text()};
}

TEST_F(TTestWindowFormTest, TheBuiltLibrariesLoadWithTheProgramsVersion) {
  EXPECT_EQ(manager.GetLanguageCodesText(), QStringLiteral("DE,EN,FR"));
  EXPECT_EQ(manager.ReferenceVersion(), QStringLiteral(ORL_LANGUAGE_FILE_VERSION));
  for (int i = 0; i < manager.Count(); ++i)
    EXPECT_EQ(manager.GetPlugin(i)->GetFileVersion(), QStringLiteral(ORL_LANGUAGE_FILE_VERSION)) << i;
  // German sets the entry count. English must have the same count and a text for every number from
  // 1 upward, where EN? marks a missing entry.
  const int count = manager.GetMaxEntry(QStringLiteral("DE"));
  ASSERT_GT(count, 0);
  EXPECT_EQ(manager.GetMaxEntry(QStringLiteral("EN")), count);
  for (int number = 1; number <= count; ++number) {
    QString english;
    manager.GetTextRaw(QStringLiteral("EN"), number, english);
    EXPECT_NE(english, QStringLiteral("EN?")) << "no English text for number " << number;
  }
  QString name;
  // A lower-case code is accepted.
  LanguageNameFromCode(QStringLiteral("fr"), name);
  EXPECT_EQ(name, QStringLiteral("Français"));
}

TEST_F(TTestWindowFormTest, TheFormShowsGermanThenEnglishThenFrench) {
  TTestWindowForm form;
  EXPECT_EQ(textsOf(form),
            (QStringList{"Testfenster", "Willkommen beim Installationsprogramm", "Installationsart",
                         "Vollständige Installation", "Kopiert das Programm und alle Daten auf diesen Rechner",
                         "Netzwerkinstallation", "Katalog nach der Installation starten", "Sprache", "< Zurück",
                         "Weiter >", "Abbrechen"}));
  // Each translated property of the form is kept as its own child object holding the text's
  // number.
  const qsizetype remembered = form.findChildren<TUebersetzungsobject*>().size();
  EXPECT_EQ(remembered, 13);  // every translated property of the form

  // A lower-case code works as well as the upper-case ones used elsewhere.
  SetLanguage(QStringLiteral("en"));
  form.Retranslate();
  EXPECT_EQ(textsOf(form),
            (QStringList{"Test window", "Welcome to the installer", "Installation type", "Full installation",
                         "Copies the program and all data to this computer", "Network installation",
                         "Start the catalogue after the installation", "Language", "< Back", "Next >", "Cancel"}));
  EXPECT_EQ(form.Language()->text(), QStringLiteral("Language: English"));

  // The properties hold English texts now: the remembered numbers find the French ones, every
  // one of them.
  SetLanguage(QStringLiteral("FR"));
  form.Retranslate();
  EXPECT_EQ(textsOf(form),
            (QStringList{"Fenêtre de test", "Bienvenue dans le programme d'installation", "Type d'installation",
                         "Installation complète", "Copie le programme et toutes les données sur cet ordinateur",
                         "Installation réseau", "Démarrer le catalogue après l'installation", "Langue",
                         "< Précédent", "Suivant >", "Annuler"}));
  // Retranslating adds no objects, so the count stays at 13 after two changes of language.
  EXPECT_EQ(form.findChildren<TUebersetzungsobject*>().size(), remembered);

  SetLanguage(QStringLiteral("DE"));
  form.Retranslate();
  EXPECT_EQ(form.Network()->text(), QStringLiteral("Netzwerkinstallation"));
}

TEST_F(TTestWindowFormTest, TheTabOrderFollowsThePositions) {
  TTestWindowForm form;
  form.show();
  QList<QWidget*> order;
  // Walks the focus chain once round, keeping only the visible widgets that Tab can reach.
  for (QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible()) order << w;
  const qsizetype full = order.indexOf(form.Full());
  ASSERT_GE(full, 0);
  EXPECT_LT(full, order.indexOf(form.StartCatalogue()));
  EXPECT_LT(order.indexOf(form.StartCatalogue()), order.indexOf(form.Back()));
  EXPECT_LT(order.indexOf(form.Back()), order.indexOf(form.Next()));
  EXPECT_LT(order.indexOf(form.Next()), order.indexOf(form.Cancel()));
}

TEST_F(TTestWindowFormTest, RenderingShowsTheLanguagesText) {
  SetLanguage(QStringLiteral("EN"));
  TTestWindowForm english;
  english.show();
  const QImage englishImage = english.Render();
  SetLanguage(QStringLiteral("FR"));
  TTestWindowForm french;
  // The French form gets the English form's size, so the two images differ by their texts rather
  // than by their dimensions.
  french.resize(english.size());
  french.show();
  const QImage frenchImage = french.Render();
  ASSERT_FALSE(englishImage.isNull());
  EXPECT_GT(englishImage.width(), 300);
  EXPECT_NE(englishImage, frenchImage);
}

}  // namespace
