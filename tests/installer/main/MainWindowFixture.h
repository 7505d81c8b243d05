#pragma once
// The installer's main window over a medium in the test's folder, with pages of its own that
// record what the wizard engine does with them.

#include "foundation/base/WindowMessage.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/main/ORLInstall.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QShowEvent>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

class TestPage : public TInstBaseForm {
 public:
  TestPage(QObject* owner, const QString& name) : TInstBaseForm(owner) {
    setObjectName(name);
    auto* panel = new QWidget(this);
    new QLabel(name, panel);
    SetMainPanel(panel);
  }
  bool CanLeavePage() override { return canLeave; }
  void EnterPage() override { ++entered; }
  void LayoutPage() override {
    ++laidOut;
    if (onLayout) onLayout();
  }
  void SetAbort(bool aborted) override {
    TInstBaseForm::SetAbort(aborted);
    ++abortCalls;
  }
  QWidget* panel() const { return MainPanel(); }

  bool canLeave = true;
  int entered = 0;
  int laidOut = 0;
  int abortCalls = 0;
  std::function<void()> onLayout;
  // Runs once the page is shown as a window of its own (a modal start screen), from the event loop.
  std::function<void()> onShown;
  // The window messages the page received, in order.
  QList<int> messages;

 protected:
  void showEvent(QShowEvent* event) override {
    TInstBaseForm::showEvent(event);
    if (onShown) QTimer::singleShot(0, this, onShown);
  }
  bool event(QEvent* event) override {
    if (WindowMessageEvent* message = AsWindowMessage(event)) {
      messages << message->Message();
      return true;
    }
    return TInstBaseForm::event(event);
  }
};

// Lets events run until the condition holds; false when it still does not after 30 seconds.
inline bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class MainWindowTest : public TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    medium = makeDir(QStringLiteral("medium"));
  }
  void TearDown() override {
    window.reset();
    SetLanguage(QStringLiteral("DE"));
    TempEnvironmentTest::TearDown();
  }

  // Writes "Install.cfg" onto the medium.
  QString writeConfig(const QByteArray& content, const QByteArray& rootAttributes = {}) {
    return writeFile(QStringLiteral("medium/Install.cfg"), InstallConfigDocument(content, rootAttributes));
  }

  // The pages of the roles exist, each a TestPage named after its role's number.
  void withPages(std::initializer_list<TWizardPage> roles) {
    for (const TWizardPage role : roles)
      pages[std::size_t(role)] = [role](TOrlInstallForm& owner) -> TInstBaseForm* {
        return new TestPage(&owner, QStringLiteral("page %1").arg(int(role)));
      };
  }

  // Makes the window with the arguments and runs its start-up.
  TOrlInstallForm& create(const QStringList& arguments = {}) {
    // One window at a time: each makes its parameters the current ones while it lives.
    window.reset();
    window = std::make_unique<TOrlInstallForm>(
        TInstallerStart{medium, medium + QStringLiteral("/install"), QString(), arguments, pages});
    window->FormCreate();
    return *window;
  }

  TestPage* page(TWizardPage role) const { return static_cast<TestPage*>(window->Page(role)); }

  // The page the wizard shows now.
  TestPage* current() const {
    return window->DlgList() != nullptr ? static_cast<TestPage*>(window->DlgList()->Current()) : nullptr;
  }

  ScriptedDialogService dialogs;
  QString medium;
  TWizardPageFactories pages;
  std::unique_ptr<TOrlInstallForm> window;
};

}  // namespace testsupport
