/*
 * Turns the design's key numbers and modifier bits into toolkit key combinations, and keeps a list
 * of hot-key entries with a matching list of shortcut slots. SetActive, RegisterAll and AddHotKey
 * create an application-wide QShortcut on the owner for each entry whose key is known. When a
 * shortcut fires, OnHotKey is called with that entry's index. UnregisterAll and Clear delete those
 * shortcuts again. Entries and slots are appended and cleared together, so one index names the
 * same hot key in both lists.
 */
#include "installer/main/SysHot.h"

#include <QShortcut>
#include <QWidget>

namespace {

// Key numbers 60 to 75: the numeric pad's digits, then * + separator - . /.
constexpr Qt::Key kPadKeys[] = {Qt::Key_0,        Qt::Key_1,    Qt::Key_2,     Qt::Key_3,     Qt::Key_4,
                                Qt::Key_5,        Qt::Key_6,    Qt::Key_7,     Qt::Key_8,     Qt::Key_9,
                                Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_Comma, Qt::Key_Minus, Qt::Key_Period,
                                Qt::Key_Slash};

// Key numbers 1 to 23: the control and navigation keys.
constexpr Qt::Key kControlKeys[] = {
    Qt::Key_Cancel, Qt::Key_Backspace, Qt::Key_Tab,      Qt::Key_Clear,   Qt::Key_Return,   Qt::Key_Pause,
    Qt::Key_CapsLock, Qt::Key_Escape,  Qt::Key_Space,    Qt::Key_PageUp,  Qt::Key_PageDown, Qt::Key_End,
    Qt::Key_Home,   Qt::Key_Left,      Qt::Key_Up,       Qt::Key_Right,   Qt::Key_Down,     Qt::Key_Select,
    Qt::Key_Execute, Qt::Key_Print,    Qt::Key_Insert,   Qt::Key_Delete,  Qt::Key_Help};

}  // namespace

// Maps the key number range by range and adds one toolkit modifier for each set bit; 0 and any
// number above 102 stay Qt::Key_unknown. Examples: 40 gives Key_A + 6, the G key; kHotKeyF12 = 87
// gives Key_F1 + 11, F12; 62 gives the pad's 2 with KeypadModifier.
QKeyCombination HotKeyCombination(quint8 key, quint8 modifiers) {
  Qt::KeyboardModifiers mods;
  if (modifiers & kHotKeyShift) mods |= Qt::ShiftModifier;
  if (modifiers & kHotKeyCtrl) mods |= Qt::ControlModifier;
  if (modifiers & kHotKeyAlt) mods |= Qt::AltModifier;
  if (modifiers & kHotKeyWin) mods |= Qt::MetaModifier;
  Qt::Key qtKey = Qt::Key_unknown;
  if (key >= 1 && key <= 23) {
    qtKey = kControlKeys[key - 1];
  } else if (key >= 24 && key <= 33) {
    qtKey = Qt::Key(Qt::Key_0 + (key - 24));
  } else if (key >= 34 && key <= 59) {
    qtKey = Qt::Key(Qt::Key_A + (key - 34));
  } else if (key >= 60 && key <= 75) {
    qtKey = kPadKeys[key - 60];
    // The pad's keys share the toolkit codes of the main keys, so only this modifier tells them
    // apart.
    mods |= Qt::KeypadModifier;
  } else if (key >= 76 && key <= 99) {
    qtKey = Qt::Key(Qt::Key_F1 + (key - 76));
  } else if (key == 100) {
    qtKey = Qt::Key_NumLock;
  } else if (key == 101) {
    qtKey = Qt::Key_ScrollLock;
  } else if (key == 102) {
    qtKey = Qt::Key_Menu;
  }
  return QKeyCombination(mods, qtKey);
}

TSysHotKey::TSysHotKey(QWidget* owner) : QObject(owner), owner_(owner) {}

TSysHotKey::~TSysHotKey() { Clear(); }

void TSysHotKey::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active)
    RegisterAll();
  else
    UnregisterAll();
}

THotKeyEntry TSysHotKey::AddHotKey(quint8 key, quint8 modifiers) {
  entries_.append(THotKeyEntry{modifiers, key, false});
  // Keeps shortcuts_ as long as entries_; the slot stays null until its entry is registered.
  shortcuts_.append(nullptr);
  if (active_) registerEntry(int(entries_.size()) - 1);
  return entries_.last();
}

void TSysHotKey::Clear() {
  if (active_) UnregisterAll();
  entries_.clear();
  shortcuts_.clear();
}

void TSysHotKey::RegisterAll() {
  for (int index = 0; index < int(entries_.size()); ++index) registerEntry(index);
}

void TSysHotKey::UnregisterAll() {
  for (int index = 0; index < int(entries_.size()); ++index) unregisterEntry(index);
}

void TSysHotKey::registerEntry(int index) {
  THotKeyEntry& entry = entries_[index];
  if (entry.Registered) return;
  const QKeyCombination keys = HotKeyCombination(entry.Key, entry.Modifiers);
  // An unknown key or a missing owner leaves the entry unregistered, so a later RegisterAll tries
  // it again.
  if (keys.key() == Qt::Key_unknown || owner_ == nullptr) return;
  auto* shortcut = new QShortcut(QKeySequence(keys), owner_);
  shortcut->setContext(Qt::ApplicationShortcut);
  connect(shortcut, &QShortcut::activated, this, [this, index] {
    if (OnHotKey) OnHotKey(this, index);
  });
  shortcuts_[index] = shortcut;
  entry.Registered = true;
}

void TSysHotKey::unregisterEntry(int index) {
  THotKeyEntry& entry = entries_[index];
  if (!entry.Registered) return;
  // QPointer gives null when the owner has already destroyed the shortcut, and deleting null does
  // nothing.
  delete shortcuts_[index].data();
  shortcuts_[index] = nullptr;
  entry.Registered = false;
}
