/*
 * Checks the form helpers: MulDiv rounding, the position-based tab order and the comparison behind
 * it, visibility along a widget's parent chain, centring a form on its screen's work area, reading
 * a form's title without the file it shows, finding a parent of a given class, the scoped wait
 * cursor and text row heights. placed puts a child at a fixed geometry under a parent and tabChain
 * reads back the focus order Qt follows, so the tab-order tests compare positions with the real
 * chain.
 */
#include "foundation/ui/_4forms.h"

#include "foundation/ui/VQForms.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroIn64Bits) {
  struct Row {
    const char* name;
    int value, numerator, denominator, expected;
  };
  // 100 * 120 / 96 = 125 exactly; 3 / 2 = 1.5 rounds to 2 and 7 / 5 = 1.4 to 1; a negative
  // denominator flips the sign like a negative value; 2000000000 * 3 exceeds 32 bits but is held
  // in 64 bits before dividing by 4; a result beyond int range and a zero denominator both give
  // -1.
  const Row rows[] = {
      {"exact", 100, 120, 96, 125},
      {"half rounds up", 3, 1, 2, 2},
      {"below half rounds down", 7, 1, 5, 1},
      {"negative half rounds away", -3, 1, 2, -2},
      {"negative denominator", 3, 1, -2, -2},
      {"wide intermediate", 2000000000, 3, 4, 1500000000},
      {"result too large", 2000000000, 2, 1, -1},
      {"division by zero", 5, 1, 0, -1},
  };
  for (const Row& row : rows) EXPECT_EQ(MulDiv(row.value, row.numerator, row.denominator), row.expected) << row.name;
}

// Returns the child so a test can create, place and keep a widget in one expression.
QWidget* placed(QWidget* parent, QWidget* child, int x, int y, int w, int h) {
  child->setParent(parent);
  child->setGeometry(x, y, w, h);
  return child;
}

// The widgets that take focus by Tab after the first, following the focus chain from the window.
QList<QWidget*> tabChain(QWidget* window, int count) {
  QList<QWidget*> chain;
  // Stops after count widgets or when the chain comes back to the window; widgets without Tab
  // focus, such as labels and group boxes, are skipped.
  for (QWidget* w = window->nextInFocusChain(); w != window && chain.size() < count; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) chain << w;
  return chain;
}

TEST(ComesAfterInTabOrder, OrdersRowsThenColumns) {
  QWidget form;
  QWidget* a = placed(&form, new QLineEdit, 10, 10, 100, 20);   // first row, left
  QWidget* b = placed(&form, new QLineEdit, 120, 10, 100, 20);  // first row, right
  QWidget* c = placed(&form, new QLineEdit, 10, 40, 100, 20);   // second row
  QWidget* d = placed(&form, new QLineEdit, 120, 15, 100, 20);  // overlaps the first row, right
  QWidget* e = placed(&form, new QLineEdit, 120, 15, 100, 20);  // same place as d, created later
  struct Row {
    const char* name;
    QWidget* first;
    QWidget* second;
    bool expected;
  };
  // Controls whose vertical extents overlap count as one row and compare by left edge, then by
  // top: d and b share left 120 and d's lower top puts it after b; e and d share the whole place
  // and fall back to their existing tab order, e having been created later.
  const Row rows[] = {
      {"below comes after", c, a, true},    {"above does not", a, c, false},
      {"right in a row", b, a, true},       {"left in a row", a, b, false},
      {"overlap: by left", d, a, true},     {"overlap: same left, by top", d, b, true},
      {"same place: by tab order", e, d, true}, {"same place, reversed", d, e, false},
  };
  for (const Row& row : rows) EXPECT_EQ(ComesAfterInTabOrder(row.first, row.second), row.expected) << row.name;
}

TEST(SetTabOrderByPosition, TwoEditsInARowThenTheButtonBelow) {
  QWidget form;
  // Created in the reverse of the expected order, so the result cannot come from creation order.
  QWidget* button = placed(&form, new QPushButton(QStringLiteral("OK")), 10, 50, 80, 25);
  QWidget* right = placed(&form, new QLineEdit, 120, 10, 100, 20);
  QWidget* left = placed(&form, new QLineEdit, 10, 10, 100, 20);
  SetTabOrderByPosition(&form);
  EXPECT_EQ(tabChain(&form, 3), (QList<QWidget*>{left, right, button}));
  // TabOrderIndex must agree with the chain Qt follows.
  EXPECT_LT(TabOrderIndex(left), TabOrderIndex(right));
  EXPECT_LT(TabOrderIndex(right), TabOrderIndex(button));
}

TEST(SetTabOrderByPosition, ContainersAreOrderedDepthFirst) {
  QWidget form;
  // The group's children use group coordinates; all of them come between the edit above the group
  // and the button below it, the one at y 20 before the one at y 60.
  auto* group = placed(&form, new QGroupBox(QStringLiteral("Group")), 10, 40, 300, 100);
  QWidget* below = placed(group, new QLineEdit, 10, 60, 100, 20);
  QWidget* above = placed(group, new QLineEdit, 10, 20, 100, 20);
  QWidget* last = placed(&form, new QPushButton(QStringLiteral("OK")), 10, 150, 80, 25);
  QWidget* first = placed(&form, new QLineEdit, 10, 10, 100, 20);
  SetTabOrderByPosition(&form);
  EXPECT_EQ(tabChain(&form, 4), (QList<QWidget*>{first, above, below, last}));
}

TEST(SetTabOrderByPosition, ControlsInACircularPositionOrderAreAllKept) {
  // a comes after b (overlap, b further left), b after c (overlap, c further left), c after a
  // (c below a): each counts one other before it. None may be lost from the tab order.
  QWidget form;
  QWidget* a = placed(&form, new QLineEdit, 20, 0, 50, 10);
  QWidget* b = placed(&form, new QLineEdit, 10, 8, 50, 10);
  QWidget* c = placed(&form, new QLineEdit, 0, 12, 50, 10);
  QWidget* end = placed(&form, new QPushButton(QStringLiteral("OK")), 0, 100, 50, 20);
  // These confirm the three positions really form a cycle before the order is set.
  ASSERT_TRUE(ComesAfterInTabOrder(a, b));
  ASSERT_TRUE(ComesAfterInTabOrder(b, c));
  ASSERT_TRUE(ComesAfterInTabOrder(c, a));
  SetTabOrderByPosition(&form);
  EXPECT_EQ(tabChain(&form, 4), (QList<QWidget*>{a, b, c, end}));  // the tied ones keep their order
}

TEST(IsShowingChain, EveryParentMustShow) {
  QWidget form;
  auto* panel = new QWidget(&form);
  auto* label = new QLabel(panel);
  EXPECT_FALSE(IsShowingChain(label));  // the form is not shown yet
  form.show();
  EXPECT_TRUE(IsShowingChain(label));
  panel->hide();
  EXPECT_FALSE(IsShowingChain(label));
  // A null widget counts as not showing.
  EXPECT_FALSE(IsShowingChain(nullptr));
}

TEST(CenteredOnWorkArea, CentresAndClampsToZero) {
  // (800 - 400) / 2 = 200 and (600 - 200) / 2 = 200; a form larger than the area gives 0; 100 +
  // (800 - 401) / 2 = 100 + 199 = 299 with integer division; a centred x of -1000 + 200 = -800 is
  // clamped to 0.
  EXPECT_EQ(CenteredOnWorkArea(QRect(0, 0, 800, 600), QSize(400, 200)), QPoint(200, 200));
  EXPECT_EQ(CenteredOnWorkArea(QRect(0, 0, 800, 600), QSize(900, 601)), QPoint(0, 0));
  EXPECT_EQ(CenteredOnWorkArea(QRect(100, 50, 800, 600), QSize(401, 200)), QPoint(299, 250));
  EXPECT_EQ(CenteredOnWorkArea(QRect(-1000, 0, 800, 600), QSize(400, 200)), QPoint(0, 200));
}

TEST(CenterFormOnWorkArea, PutsTheFormInTheMiddleOfItsScreen) {
  QWidget form;
  form.resize(200, 100);
  CenterFormOnWorkArea(&form);
  const QRect area = form.screen()->availableGeometry();
  // Compared within one pixel, since halving an odd difference loses a pixel.
  EXPECT_NEAR(form.frameGeometry().center().x(), area.center().x(), 1);
  EXPECT_NEAR(form.frameGeometry().center().y(), area.center().y(), 1);
}

using GetFormTitleTest = testsupport::TempEnvironmentTest;

TEST_F(GetFormTitleTest, DropsTheFileAFormShows) {
  // The " - path" part is dropped only when the file exists; a caption naming a missing file comes
  // back whole.
  const QString file = writeFile(QStringLiteral("parts.vqk"), "x");
  TVQForm form;
  QString title;
  form.SetCaption(QStringLiteral("Catalogue - ") + file);
  GetFormTitle(&form, title);
  EXPECT_EQ(title, QStringLiteral("Catalogue"));
  form.SetCaption(QStringLiteral("Catalogue - ") + root() + QStringLiteral("/missing.vqk"));
  GetFormTitle(&form, title);
  EXPECT_EQ(title, form.GetCaption());
  QLineEdit edit(QStringLiteral("typed"));
  // A line edit gives its text as the title, and null empties the title left from the call before.
  GetFormTitle(&edit, title);
  EXPECT_EQ(title, QStringLiteral("typed"));
  GetFormTitle(nullptr, title);
  EXPECT_TRUE(title.isEmpty());
}

TEST(FindParentOfClass, FindsTheNearestParentNotTheControl) {
  QGroupBox outer;
  auto* inner = new QGroupBox(&outer);
  auto* edit = new QLineEdit(inner);
  // The search starts at the control's parent, so a group box never finds itself and the outermost
  // one finds none.
  EXPECT_EQ(FindParentOfClass<QGroupBox>(edit), inner);
  EXPECT_EQ(FindParentOfClass<QGroupBox>(inner), &outer);
  EXPECT_EQ(FindParentOfClass<QGroupBox>(&outer), nullptr);
}

TEST(WaitCursor, ShowsTheCursorWhileItLives) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    // Each WaitCursor object keeps its cursor while it lives; nested ones stack, and ending the
    // inner one brings back the outer cursor.
    auto busy = WaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      auto pointing = WaitCursor(Qt::PointingHandCursor);
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(TextRowHeight, IsOneAndAHalfTextHeights) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(20);
  const int height = QFontMetrics(font).height();
  // One and a half heights rounded half away from zero through MulDiv, e.g. a height of 23 gives
  // 69 / 2 = 34.5, so 35.
  EXPECT_EQ(TextRowHeight(font), MulDiv(height, 3, 2));
  EXPECT_GT(TextRowHeight(font), height);
}

TEST(ChooseUIFont, IsDejaVuSans) {
  // The test environment expects the choice to settle on DejaVu Sans.
  ChooseUIFont();
  EXPECT_EQ(GetUIFontName(), QStringLiteral("DejaVu Sans"));
}

}  // namespace
