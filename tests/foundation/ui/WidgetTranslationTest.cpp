/*
 * Checks that translating a widget tree replaces key texts marked with a leading !! by their text
 * in the current language, across captions, labels, group titles, buttons, tool tips and table and
 * tree headers, while typed user text is left alone. The fixture writes three languages and
 * installs a plugin manager before each test, and TearDown clears the widget translator. Further
 * tests check that translation gives controls the interface font except those marked with the
 * symbol charset property, and that file dialog filters and the application display name are
 * translated.
 */
#include "foundation/ui/WidgetTranslation.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDllPanel.h"
#include "foundation/ui/_4forms.h"
#include "tests/foundation/translation/LanguageFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

class WidgetTranslationTest : public testsupport::LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    ChooseUIFont();
    InitializeWidgetTranslation();
    writeThreeLanguages();
    manager = makeManager();
    SetPluginManager(manager.get());
  }
  void TearDown() override {
    // Clears the translator set up during the test before the base fixture tears down its own
    // state.
    SetWidgetTranslator(nullptr);
    LanguageTest::TearDown();
  }
  // Kept as a member because SetPluginManager receives only a raw pointer, so the manager must
  // outlive every translation in the test.
  std::unique_ptr<TVQLPluginManager> manager;
};

// A form as the system builds them: every text a German key text.
struct TestForm {
  // Every widget below is created with the form or the group as its parent, so Qt destroys them
  // with the form and none needs an explicit delete.
  TVQFormWithDLLSupport form;
  QLabel* label = new QLabel(QStringLiteral("!!Datei"), &form);
  QGroupBox* group = new QGroupBox(QStringLiteral("!!Zurück"), &form);
  QPushButton* button = new QPushButton(QStringLiteral("!!Weiter"), group);
  QLineEdit* edit = new QLineEdit(QStringLiteral("!!Datei"), &form);  // user text: never translated
  QTableWidget* table = new QTableWidget(2, 3, &form);
  QTreeWidget* tree = new QTreeWidget(&form);

  TestForm() {
    form.SetCaption(QStringLiteral("!!Datei"));
    button->setToolTip(QStringLiteral("!!Abbrechen"));
    // The third header has no !! mark and must come back unchanged in every language.
    table->setHorizontalHeaderLabels({QStringLiteral("!!Datei"), QStringLiteral("!!Weiter"), QStringLiteral("fix")});
    tree->setHeaderLabels({QStringLiteral("!!Zurück"), QStringLiteral("!!Abbrechen")});
  }
  // Gathers the ten translatable texts in a fixed order so each language can be compared against a
  // single list.
  QStringList texts() const {
    return {form.GetCaption(), label->text(), group->title(), button->text(), button->toolTip(),
            table->horizontalHeaderItem(0)->text(), table->horizontalHeaderItem(1)->text(),
            table->horizontalHeaderItem(2)->text(), tree->headerItem()->text(0), tree->headerItem()->text(1)};
  }
};

TEST_F(WidgetTranslationTest, AFormShowsEachLanguageInTurn) {
  TestForm f;
  SetLanguage(QStringLiteral("DE"));
  // Each later pass starts from texts already translated, so the English and French results show
  // the key is taken from what the first pass remembered, not from the visible text.
  TranslateForm(&f.form);
  EXPECT_EQ(f.texts(), (QStringList{"Datei", "Datei", "Zurück", "Weiter", "Abbrechen", "Datei", "Weiter", "fix",
                                    "Zurück", "Abbrechen"}));
  SetLanguage(QStringLiteral("EN"));
  TranslateForm(&f.form);
  EXPECT_EQ(f.texts(), (QStringList{"File", "File", "Back", "Next", "Cancel", "File", "Next", "fix", "Back",
                                    "Cancel"}));
  SetLanguage(QStringLiteral("FR"));
  TranslateForm(&f.form);
  // "Weiter" has no French text: English.
  EXPECT_EQ(f.texts(), (QStringList{"Fichier", "Fichier", "Retour", "Next", "Annuler", "Fichier", "Next", "fix",
                                    "Retour", "Annuler"}));
  EXPECT_EQ(f.edit->text(), QStringLiteral("!!Datei"));
  // The header cells are remembered under the grid's keys.
  QStringList keys;
  // Only the table's direct children are collected: one memory object per translated header cell,
  // the first number following the column; the unmarked third header gets none.
  for (const TUebersetzungsobject* memory : f.table->findChildren<TUebersetzungsobject*>(Qt::FindDirectChildrenOnly))
    keys << memory->PropertyKey();
  EXPECT_EQ(keys, (QStringList{QStringLiteral("Cells0;0"), QStringLiteral("Cells1;0")}));
}

TEST_F(WidgetTranslationTest, ControlsGetTheUserInterfaceFontExceptSymbolFonts) {
  QWidget form;
  form.setFont(QFont(QStringLiteral("Serif")));
  auto* label = new QLabel(QStringLiteral("x"), &form);
  auto* symbols = new QLabel(QStringLiteral("x"), &form);
  symbols->setFont(QFont(QStringLiteral("Symbol")));
  symbols->setProperty(kSymbolCharsetProperty, true);
  TranslateForm(&form);
  // Ordinary controls lose their inherited font and take the interface font chosen in SetUp.
  EXPECT_EQ(label->font().family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(symbols->font().family(), QStringLiteral("Symbol"));
  EXPECT_EQ(form.font().family(), QStringLiteral("Serif"));  // a window keeps its font
}

TEST_F(WidgetTranslationTest, FileTypesAndTheApplicationTitleAreTranslated) {
  SetLanguage(QStringLiteral("EN"));
  QFileDialog dialog;
  // Only a filter marked with !! is translated and its pattern in parentheses is kept; the
  // unmarked filter stays as it is.
  dialog.setNameFilters({QStringLiteral("!!Datei (*.vqk *.cfg)"), QStringLiteral("Alle (*)")});
  TranslateForm(&dialog);
  EXPECT_EQ(dialog.nameFilters(), (QStringList{QStringLiteral("File (*.vqk *.cfg)"), QStringLiteral("Alle (*)")}));

  QGuiApplication::setApplicationDisplayName(QStringLiteral("!!Weiter"));
  // Translating the application leaves memory objects as its direct children; deleting them and
  // emptying the display name returns the shared application to how later tests expect it.
  TranslateComponent(QCoreApplication::instance());
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Next"));
  qDeleteAll(QCoreApplication::instance()->findChildren<TUebersetzungsobject*>(Qt::FindDirectChildrenOnly));
  QGuiApplication::setApplicationDisplayName(QString());
}

}  // namespace
