#pragma once
// The screenshot program: renders the system's dialogs headless into PNG files, one per dialog and
// language, so that their look can be checked without a display:
//
//   orl_dialog_screenshots <output folder> [language code ...]   (default: EN DE)
//
// writes <Scene>-<code>.png. Each test layer with dialogs of its own contributes scenes; the
// program is linked in the highest of them (tests/config/forms/screenshots), which can reach them
// all.

#include <QApplication>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace screenshots {

struct Scene {
  QString name;
  std::function<void()> draw;
};

// Writes the widget's picture as "<name>-<current language>.png" into the output folder.
void Save(QWidget* widget, const QString& name);

// Runs the action on the modal dialog once it is shown and laid out.
template <class Dialog>
void WhenShown(std::function<void(Dialog*)> action, int delay = 50) {
  QTimer::singleShot(delay, [action] {
    if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) action(dialog);
  });
}

// The dialogs of the foundation library and the tool bar.
QList<Scene> FoundationScenes();

// The program: every scene in every language asked for. The program works in a temporary home and
// system root of its own, so nothing it does reaches the user's files.
int RunScreenshots(int argc, char** argv, const QList<Scene>& scenes);

}  // namespace screenshots
