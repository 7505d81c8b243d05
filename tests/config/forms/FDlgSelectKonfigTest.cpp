/*
 * Tests the variant dialog and the embedded variant list over a configuration with two variants,
 * Alpha and Beta. Each test queues the answers of the scripted dialog service before the click
 * that asks for them, then checks what the service recorded (messages, input prompts) next to the
 * configuration's keys. The cases are the name rules and their error texts, deleting a whole
 * variant, deleting one key from a variant, a variant that stays pending until its key is written,
 * and the exception an empty VQKKey raises.
 */
#include "config/forms/FDlgSelectKonfig.h"

#include "config/forms/FFormSelectKonfig.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQDialogs.h"

#include "tests/config/forms/FormsTestSupport.h"
#include "tests/foundation/ui/WhenShown.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

namespace {

using testsupport::ConfiguredFormTest;

// The text shown for CheckVariantName's result 1, a character outside the allowed set, as for
// "Kunde A" below.
const QString kError1 = QStringLiteral(
    "Die angegebene Bezeichnung ist nicht erlaubt. Es sind nur die Zeichen \"a..z, A..Z, 0..9\", sowie \".\", \"_\" "
    "und \"-\" erlaubt.");
// The text for result 2, a first character that is not a letter a..z or A..Z, as for "1Kunde"
// below.
const QString kError2 = QStringLiteral("Der Name muss mit einem der Zeichen \"a..z, A..Z\" beginnen");

// Collects the rows' texts in order, so a whole list is checked in one expectation.
QStringList ItemsOf(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

class VariantDialogsTest : public ConfiguredFormTest {
 protected:
  void SetUp() override {
    ConfiguredFormTest::SetUp();
    // Alpha holds DATABASE\Liste and DATABASE\Rest, while Beta holds only USER\X. The tests rely
    // on this: deleting Liste from Alpha leaves Rest, deleting X empties Beta's branch, and Beta
    // lacks DATABASE\Liste.
    openConfig("<Variants><Alpha><DATABASE><Liste Valid=\"true\">sA</Liste><Rest Valid=\"true\">sR</Rest>"
               "</DATABASE></Alpha><Beta><USER><X Valid=\"true\">s1</X></USER></Beta></Variants>");
  }
};

TEST_F(VariantDialogsTest, TheNameRulesGiveTheirErrorTexts) {
  // Error 0 means accepted. The first character is judged before the rest: "_x", "-" and "ärger"
  // give 2 although "_", "-" and later non-ASCII letters are judged differently. "Kundeä", with a
  // good first letter, gives 1.
  const struct {
    const char* name;
    int error;
  } rows[] = {{"Kunde_1.a-b", 0}, {"k", 0},       {"1Kunde", 2},   {"Ärger", 2}, {"_x", 2}, {"-", 2},
              {"Kunde A", 1},     {"Kunde/A", 1}, {"Kundeä", 1},   {"ärger", 2}};
  // fromUtf8 is needed because the umlauts in the literals are UTF-8 bytes.
  for (const auto& row : rows) EXPECT_EQ(CheckVariantName(QString::fromUtf8(row.name)), row.error) << row.name;

  // The dialog shows the text and asks again with the rejected name; a valid one becomes a variant.
  TFormDlgSelectKonfig dialog(mainWindow.get());
  // Three answers: the first is rejected with error 2, the second with error 1, and the third is
  // accepted. That gives three prompts and two messages in that order.
  dialogs.answerNextInput(QStringLiteral("1Kunde"));
  dialogs.answerNextInput(QStringLiteral("Kunde A"));
  dialogs.answerNextInput(QStringLiteral("Kunde_A"));
  dialog.ButtonNewClick();
  EXPECT_EQ(dialogs.messageTexts(), QStringList({kError2, kError1}));
  EXPECT_EQ(dialogs.inputPrompts().size(), 3);
  // The accepted name joins the variant list and becomes the dialog's selection.
  EXPECT_EQ(config.GetVariants(),
            QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Kunde_A")}));
  EXPECT_EQ(dialog.GetSelected(), QStringLiteral("Kunde_A"));

  // Cancel and an empty name create nothing.
  dialogs.answerNextInput(std::nullopt);
  // A nullopt answer stands for Cancel on the input prompt.
  dialog.ButtonNewClick();
  dialogs.answerNextInput(QString());
  dialog.ButtonNewClick();
  EXPECT_EQ(config.GetVariants().size(), 3);
  // Both queued answers were used, so each click asked exactly once.
  EXPECT_EQ(dialogs.unusedAnswers(), 0);
}

// Row 1 is Beta. Answering No to the warning leaves both variants. The warning lists the parts a
// variant spans as tab-indented lines with CRLF endings, from Import to Viewer, and ends with the
// question.
TEST_F(VariantDialogsTest, TheDialogDeletesTheWholeVariantAfterTheWarning) {
  TFormDlgSelectKonfig dialog(mainWindow.get());
  EXPECT_EQ(ItemsOf(dialog.ListBox()), QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta")}));
  dialog.ListBox()->setCurrentRow(1);
  dialogs.answerNextMessage(MsgDlgButtonResult(mbNo));
  dialog.ButtonDeleteClick();
  EXPECT_EQ(config.GetVariants().size(), 2);
  ASSERT_EQ(dialogs.messages().size(), 1);
  const QString warning = dialogs.messages().first().text;
  EXPECT_TRUE(warning.startsWith(QStringLiteral("Die Variante wird vollständig gelöscht!")));
  EXPECT_TRUE(warning.contains(QStringLiteral("\r\n\r\n\t- Import\r\n\t- Export\r\n")));
  EXPECT_TRUE(warning.endsWith(QStringLiteral("\t- Viewer\r\n\r\n\r\nMöchten Sie die Variante wirklich löschen?")));

  // With Yes, the whole key Variants\Beta goes and the selection moves to the remaining variant.
  dialogs.answerNextMessage(MsgDlgButtonResult(mbYes));
  dialog.ButtonDeleteClick();
  EXPECT_EQ(config.GetVariants(), QStringList{QStringLiteral("Alpha")});
  EXPECT_FALSE(config.KeyExists(QStringLiteral("Variants\\Beta")));
  EXPECT_EQ(dialog.GetSelected(), QStringLiteral("Alpha"));

  // OK gives the chosen name; without a selection OK is off.
  testsupport::whenShown<TFormDlgSelectKonfig>([](TFormDlgSelectKonfig* shown) {
    // The callback runs while the modal dialog is shown. A double click acts as OK and ends it
    // with the selected name.
    EXPECT_TRUE(shown->ButtonPanel()->GetButton(btOK)->isEnabled());
    shown->ListBoxDblClick();
  });
  EXPECT_EQ(SelectVariantDialog(mainWindow.get()), QStringLiteral("Alpha"));
  // Cancel ends the dialog with an empty name.
  testsupport::whenShown<TFormDlgSelectKonfig>([](TFormDlgSelectKonfig* shown) { shown->ButtonPanelClickAbbrechen(); });
  EXPECT_EQ(SelectVariantDialog(mainWindow.get()), QString());
}

// The embedded list shows the base entry first, then only the variants that hold VQKKey. Beta
// lacks DATABASE\Liste, so it is not listed.
TEST_F(VariantDialogsTest, TheEmbeddedListDeletesOnlyItsKeyAndTheEmptyLeftovers) {
  TFormSelectKonfig list(mainWindow.get());
  list.VQKKey = QStringLiteral("DATABASE\\Liste");
  list.Refill();
  EXPECT_EQ(ItemsOf(list.ListBox()), QStringList({QStringLiteral("[ Standardkonfiguration ]"), QStringLiteral("Alpha")}));
  // The base entry cannot be deleted.
  EXPECT_EQ(list.GetSelected(), QString());
  // With the base entry selected, GetSelected is empty, Delete is off, and even a direct click
  // asks nothing.
  EXPECT_FALSE(list.ButtonDelete()->isEnabled());
  list.ButtonDeleteClick();
  EXPECT_TRUE(dialogs.messages().isEmpty());

  list.SelectByName(QStringLiteral("Alpha"));
  EXPECT_TRUE(list.ButtonDelete()->isEnabled());
  dialogs.answerNextMessage(MsgDlgButtonResult(mbYes));
  list.ButtonDeleteClick();
  // Only the short question is asked here, not the full warning of the dialog.
  EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("Möchten Sie die Variante wirklich löschen?")});
  EXPECT_FALSE(config.KeyExists(QStringLiteral("Variants\\Alpha\\DATABASE\\Liste")));
  EXPECT_TRUE(config.KeyExists(QStringLiteral("Variants\\Alpha\\DATABASE\\Rest")));
  EXPECT_EQ(config.GetVariants(), QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta")}));
  // Alpha remains a variant because it still holds Rest, but it leaves this list because it no
  // longer holds the list's key.
  EXPECT_EQ(ItemsOf(list.ListBox()), QStringList{QStringLiteral("[ Standardkonfiguration ]")});

  // Deleting the last key of a variant's branch leaves no empty keys behind.
  list.VQKKey = QStringLiteral("USER\\X");
  list.Refill();
  list.SelectByName(QStringLiteral("Beta"));
  dialogs.answerNextMessage(MsgDlgButtonResult(mbYes));
  list.ButtonDeleteClick();
  // X was Beta's only key under USER, so the emptied USER key is removed as well.
  EXPECT_FALSE(config.KeyExists(QStringLiteral("Variants\\Beta\\USER")));
}

// New on the list opens the select dialog. Picking a variant that lacks the key puts it in
// PendingVariants and shows it selected, although the configuration has no such key yet.
TEST_F(VariantDialogsTest, ANewVariantStaysPendingUntilItsKeyExists) {
  TFormSelectKonfig list(mainWindow.get());
  list.VQKKey = QStringLiteral("DATABASE\\Liste");
  testsupport::whenShown<TFormDlgSelectKonfig>([](TFormDlgSelectKonfig* shown) {
    shown->ListBox()->setCurrentRow(1);  // Beta, which lacks the key
    shown->ButtonPanelClickOk();
  });
  list.ButtonNewClick();
  EXPECT_EQ(list.PendingVariants, QStringList{QStringLiteral("Beta")});
  EXPECT_EQ(ItemsOf(list.ListBox()), QStringList({QStringLiteral("[ Standardkonfiguration ]"), QStringLiteral("Alpha"),
                                                  QStringLiteral("Beta")}));
  EXPECT_EQ(list.GetSelected(), QStringLiteral("Beta"));

  config.SetWriteVariant(QStringLiteral("Beta"));
  config.WriteString(QStringLiteral("DATABASE\\Liste"), QStringLiteral("b"));
  // The write variant is reset, so later writes go to the base configuration again.
  config.SetWriteVariant(QString());
  list.Refill();
  // Once the key really exists, Refill drops Beta from the pending list and keeps it selected.
  EXPECT_TRUE(list.PendingVariants.isEmpty());
  EXPECT_EQ(list.GetSelected(), QStringLiteral("Beta"));
}

// Refill, New and Delete each check VQKKey first and raise this Exception. ADD_FAILURE marks an
// action that returned without one.
TEST_F(VariantDialogsTest, AnEmptyKeyRaisesOnEveryActionOfTheList) {
  TFormSelectKonfig list(mainWindow.get());
  const QString message = QStringLiteral("Error: TFormSelectKonfig variable VQKKey must not be empty");
  for (const auto& action : {std::function<void()>([&] { list.Refill(); }), std::function<void()>([&] { list.ButtonNewClick(); }),
                             std::function<void()>([&] { list.ButtonDeleteClick(); })}) {
    try {
      action();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), message);
    }
  }
}

}  // namespace
