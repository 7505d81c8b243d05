#pragma once
// Hot keys of the installer: key combinations that call OnHotKey with their index.
//
// The design registered them system-wide. A Linux desktop (Wayland in particular) gives no
// program keys of other programs' windows, so a hot key here is an application-wide shortcut: it
// works while one of the installer's windows is active, which is where support staff press it.

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QShortcut;
class QWidget;

// Modifier bits of a hot key.
enum : quint8 {
  kHotKeyShift = 0x01,
  kHotKeyCtrl = 0x02,
  kHotKeyAlt = 0x04,
  kHotKeyWin = 0x08,
};

// The key numbers of the design (0 to 102: none, control keys, "0"-"9", "A"-"Z", the numeric pad,
// F1 = 76 ... F24 = 99, num lock, scroll lock, the menu key) as the toolkit's keys.
inline constexpr quint8 kHotKeyF12 = 87;
QKeyCombination HotKeyCombination(quint8 key, quint8 modifiers);

struct THotKeyEntry {
  quint8 Modifiers = 0;
  quint8 Key = 0;
  // The shortcut is in force.
  bool Registered = false;
};

class TSysHotKey : public QObject {
  Q_OBJECT
 public:
  using THotKeyEvent = std::function<void(QObject* sender, int index)>;

  // The keys work in the windows of the owner's application.
  explicit TSysHotKey(QWidget* owner);
  ~TSysHotKey() override;

  bool Active() const { return active_; }
  // True registers every entry, false unregisters them; an unchanged value does nothing.
  void SetActive(bool active);
  THotKeyEvent OnHotKey;

  // Appends an entry, registered at once when the component is active; a copy of the entry.
  THotKeyEntry AddHotKey(quint8 key, quint8 modifiers);
  // Unregisters (when active) and removes every entry.
  void Clear();
  void RegisterAll();
  void UnregisterAll();
  const QList<THotKeyEntry>& HotKeys() const { return entries_; }

 private:
  void registerEntry(int index);
  void unregisterEntry(int index);

  QWidget* owner_;
  bool active_ = false;
  QList<THotKeyEntry> entries_;
  QList<QPointer<QShortcut>> shortcuts_;
};
