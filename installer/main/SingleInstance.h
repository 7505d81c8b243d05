#pragma once
// One interactive installer per user at a time: the first one takes a local socket named after
// the installer's title, and a later start finds the name taken, asks the first one to bring its
// window to the front and ends.
//
// The socket lives in the abstract namespace, so it has no file a crashed installer could leave
// behind, and taking the name is one atomic step: two installers started at the same moment
// cannot both win. The name holds the user's id (the abstract namespace is shared by all users)
// and, for a system re-rooted below a folder (tests, demonstrations), that root. Any user may take
// any abstract name, though: both ends ask the kernel who the other is (SO_PEERCRED), and a process
// of another user is no installer of this one's. A name another user holds stops no start and
// hears nothing from it (the start runs without the test); a connection of another user is closed
// unread.

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // The name for an installer of that title, run by this user on this system.
  static QString NameFor(const QString& title);

  explicit TSingleInstance(const QString& name, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when this process now holds the name, or when a process of another user holds it (this
  // one then runs without the test). False when another installer of this user holds it; that
  // one has been asked to raise its window by then.
  bool Acquire();
  // Gives the name up, so that another installer may start (the temporary copy of a CD set).
  void Release();
  bool Held() const;

  // Called on the user-interface thread when a later start asks this one to raise its window.
  std::function<void()> OnRaiseRequested;

 private:
  void serveConnection();

  QString name_;
  QLocalServer* server_ = nullptr;
};
