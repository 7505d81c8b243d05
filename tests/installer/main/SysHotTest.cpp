/*
 * Tests how the design's key numbers and modifier bits map onto Qt key combinations, and how
 * TSysHotKey turns its list of hot keys into QShortcut children of its window. Shortcuts exist
 * only while the object is active. A key added while it is inactive is recorded but not
 * registered. Turning it active twice registers each key once. Turning it inactive, or clearing
 * it, removes the shortcuts. The handler gets a key's index in the order it was added.
 */
#include "installer/main/SysHot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QShortcut>
#include <QTest>
#include <QWidget>

namespace {

TEST(SysHotKey, KeyNumbersMeanTheDesignsKeys) {
  struct Row {
    const char* name;
    quint8 key;
    quint8 modifiers;
    QKeyCombination expected;
  };
  // Worked values: 76 gives F1 and 99 gives F24, and keypad numbers add Qt::KeypadModifier; 0, and
  // 103 one past menu's 102, both give Qt::Key_unknown.
  const Row rows[] = {
      {"Ctrl+Alt+Shift+F12", kHotKeyF12, kHotKeyShift | kHotKeyCtrl | kHotKeyAlt,
       QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, Qt::Key_F12)},
      {"F1", 76, 0, QKeyCombination(Qt::Key_F1)},
      {"F24", 99, 0, QKeyCombination(Qt::Key_F24)},
      {"A with the Windows key", 34, kHotKeyWin, QKeyCombination(Qt::MetaModifier, Qt::Key_A)},
      {"Z", 59, 0, QKeyCombination(Qt::Key_Z)},
      {"digit 0", 24, 0, QKeyCombination(Qt::Key_0)},
      {"pad 7", 67, 0, QKeyCombination(Qt::KeypadModifier, Qt::Key_7)},
      {"pad /", 75, 0, QKeyCombination(Qt::KeypadModifier, Qt::Key_Slash)},
      {"escape", 8, 0, QKeyCombination(Qt::Key_Escape)},
      {"space", 9, 0, QKeyCombination(Qt::Key_Space)},
      {"help", 23, 0, QKeyCombination(Qt::Key_Help)},
      {"scroll lock", 101, 0, QKeyCombination(Qt::Key_ScrollLock)},
      {"menu", 102, 0, QKeyCombination(Qt::Key_Menu)},
      {"none", 0, 0, QKeyCombination(Qt::Key_unknown)},
      {"beyond the table", 103, 0, QKeyCombination(Qt::Key_unknown)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HotKeyCombination(row.key, row.modifiers), row.expected);
  }
}

TEST(SysHotKey, KeysAreInForceOnlyWhileActiveAndOnce) {
  QWidget window;
  TSysHotKey hotKey(&window);
  // Added while inactive, the key is kept in the list unregistered, so no shortcut exists yet.
  EXPECT_FALSE(hotKey.AddHotKey(kHotKeyF12, kHotKeyCtrl).Registered);
  EXPECT_TRUE(window.findChildren<QShortcut*>().isEmpty());
  hotKey.SetActive(true);
  // The repeated activation must not add a second shortcut: the count below stays one.
  hotKey.SetActive(true);
  EXPECT_TRUE(hotKey.HotKeys().first().Registered);
  EXPECT_EQ(window.findChildren<QShortcut*>().size(), 1);
  EXPECT_TRUE(hotKey.AddHotKey(34, kHotKeyAlt).Registered);
  EXPECT_EQ(window.findChildren<QShortcut*>().size(), 2);
  hotKey.SetActive(false);
  EXPECT_TRUE(window.findChildren<QShortcut*>().isEmpty());
  EXPECT_FALSE(hotKey.HotKeys().last().Registered);
  hotKey.SetActive(true);
  // Cleared while active, both the list and every shortcut go.
  hotKey.Clear();
  EXPECT_TRUE(hotKey.HotKeys().isEmpty());
  EXPECT_TRUE(window.findChildren<QShortcut*>().isEmpty());
}

TEST(SysHotKey, PressingTheKeysCallsTheHandlerWithTheirIndex) {
  QWidget window;
  window.show();
  QApplication::setActiveWindow(&window);
  TSysHotKey hotKey(&window);
  QList<int> pressed;
  hotKey.OnHotKey = [&](QObject* sender, int index) {
    EXPECT_EQ(sender, &hotKey);
    pressed << index;
  };
  hotKey.AddHotKey(59, kHotKeyCtrl);
  hotKey.AddHotKey(kHotKeyF12, kHotKeyShift | kHotKeyCtrl | kHotKeyAlt);
  hotKey.SetActive(true);
  QTest::keyClick(&window, Qt::Key_F12, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Only the exact modifier set fires: without Shift this matches neither key, so pressed ends as
  // 1 then 0, in press order.
  QTest::keyClick(&window, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pressed, QList<int>({1, 0}));
}

}  // namespace
