#pragma once
// What the layers below the user interface need of the running application: keeping its
// windows alive during long loops, the application title that shows the progress of a copy while
// the application is minimised, and the translation of "!!" texts.
//
// The user interface puts its implementation into the application context at start-up
// (ApplicationContext.h). Until then -- and in programs and tests without a user interface -- the
// application has no title of its own to show, and a "!!" text stands for itself without the
// marker (its German text).

#include <QString>

class IApplicationServices {
 public:
  virtual ~IApplicationServices() = default;
  // The application's title, as window lists show it.
  virtual QString Title() const = 0;
  virtual void SetTitle(const QString& title) = 0;
  // Sets the application title, only while the application is minimised.
  virtual void SetTitleIfMinimized(const QString& title) = 0;
  // A "!!" text in the current language; other texts come back unchanged.
  virtual QString Translate(const QString& text) const = 0;
  // Asks the application to end: its event loop stops when it next runs. Posts a quit to the
  // application object, where there is one.
  virtual void Terminate();
};

// The application services of the current context (ApplicationContext.h).
IApplicationServices& ApplicationServices();

// Handles the events waiting on the application's thread, so that its windows stay alive during
// a long loop. Does nothing on another thread, without an application object, and inside another
// ProcessMessages: a handler that pumps again would otherwise nest without bound.
void ProcessMessages();
// ProcessMessages, then the thread waits for the given milliseconds.
void ProcessMessagesAndWait(int milliseconds);
