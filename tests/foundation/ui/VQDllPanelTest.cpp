/*
 * Tests the keyboard handling shared by TVQForm and TVQFormWithDLLSupport, running each key test
 * against both form types through a typed suite, and the free helpers FindNextControlNoWrap and
 * GetControlHint. KeyForm builds a shown, active form with the focus on its first edit, so every
 * test starts from the same tab order: first, hidden, second, disabled, OK, Cancel. The hidden and
 * disabled edits sit between focusable controls so that the tests show they are skipped.
 */
#include "foundation/ui/VQDllPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// A form with two edits, a hidden edit, a disabled edit and OK (default) and Cancel buttons.
template <class Form>
struct KeyForm {
  Form form;
  // The children are created in declaration order, which is also their default tab order, so the
  // order of these members is what the tab tests walk through.
  QLineEdit* first = new QLineEdit(&form);
  QLineEdit* hidden = new QLineEdit(&form);
  QLineEdit* second = new QLineEdit(&form);
  QLineEdit* disabled = new QLineEdit(&form);
  QPushButton* ok = new QPushButton(QStringLiteral("OK"), &form);
  QPushButton* cancel = new QPushButton(QStringLiteral("Cancel"), &form);

  KeyForm() {
    hidden->hide();
    disabled->setEnabled(false);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    form.show();
    // Activating the window before setting the focus makes focusWidget report the first edit; the
    // tab test checks this with an ASSERT before it presses any key.
    QApplication::setActiveWindow(&form);
    first->setFocus();
  }
};

template <class Form>
class KeyHandlingTest : public ::testing::Test {};

using FormTypes = ::testing::Types<TVQForm, TVQFormWithDLLSupport>;
TYPED_TEST_SUITE(KeyHandlingTest, FormTypes);

TYPED_TEST(KeyHandlingTest, TabMovesToTheNextControlThatCanTakeTheFocus) {
  KeyForm<TypeParam> f;
  ASSERT_EQ(f.form.focusWidget(), f.first);
  QTest::keyClick(f.first, Qt::Key_Tab);
  EXPECT_EQ(f.form.focusWidget(), f.second);
  QTest::keyClick(f.second, Qt::Key_Tab);
  // Tab from the second edit passes over the disabled edit and lands on OK.
  EXPECT_EQ(f.form.focusWidget(), f.ok);
  QTest::keyClick(f.ok, Qt::Key_Backtab);
  EXPECT_EQ(f.form.focusWidget(), f.second);
}

TYPED_TEST(KeyHandlingTest, EnterClicksTheDefaultButton) {
  KeyForm<TypeParam> f;
  QSignalSpy clicked(f.ok, &QPushButton::clicked);
  QTest::keyClick(f.first, Qt::Key_Return);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(f.form.result(), int(QDialog::Accepted));
}

TYPED_TEST(KeyHandlingTest, EscapeRejects) {
  KeyForm<TypeParam> f;
  QTest::keyClick(f.second, Qt::Key_Escape);
  EXPECT_EQ(f.form.result(), int(QDialog::Rejected));
  EXPECT_FALSE(f.form.isVisible());
}

TEST(FindNextControlNoWrap, StopsAtTheEndsOfTheTabOrder) {
  KeyForm<TVQFormWithDLLSupport> f;
  EXPECT_EQ(FindNextControlNoWrap(f.first, true, true, false), f.second);
  EXPECT_EQ(FindNextControlNoWrap(f.second, false, true, false), f.first);
  // At either end of the tab order the search gives nullptr instead of wrapping: forward from
  // Cancel and backward from the first edit.
  EXPECT_EQ(FindNextControlNoWrap(f.cancel, true, true, false), nullptr);
  EXPECT_EQ(FindNextControlNoWrap(f.first, false, true, false), nullptr);
  // With a null start and the form as the extra argument, a forward search gives the first
  // focusable control and a backward search gives the last one.
  EXPECT_EQ(FindNextControlNoWrap(nullptr, true, true, false, &f.form), f.first);
  EXPECT_EQ(FindNextControlNoWrap(nullptr, false, true, false, &f.form), f.cancel);
}

TEST(GetControlHint, TakesTheFirstHintUpTheParentChain) {
  QWidget form;
  form.setToolTip(QStringLiteral("form hint"));
  auto* panel = new QWidget(&form);
  auto* label = new QLabel(panel);
  // Neither the label nor the panel has a tooltip yet, so the hint comes from the form; once the
  // panel has one, the nearer hint wins.
  EXPECT_EQ(GetControlHint(label), QStringLiteral("form hint"));
  panel->setToolTip(QStringLiteral("panel hint"));
  EXPECT_EQ(GetControlHint(label), QStringLiteral("panel hint"));
  EXPECT_TRUE(GetControlHint(nullptr).isEmpty());
}

}  // namespace
