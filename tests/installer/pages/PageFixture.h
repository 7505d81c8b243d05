#pragma once
// A wizard page under test: the install parameters of a medium in the test's folder, and a host
// that records what the page asks of the main window.

#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_CLASSES.h"

#include "tests/installer/base/InstallerFixture.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <utility>

namespace testsupport {

// Stands in for the main window: owns the page, answers the export kind, records the button
// requests and lends a page host.
class RecordingHost : public TInstBaseForm {
 public:
  RecordingHost() : TInstBaseForm(nullptr), pageHost(new QWidget(this)) { pageHost->resize(482, 340); }
  int GetExportKind() override { return exportKind; }
  void SetNavButtonState(int code, bool /*value*/, bool value2) override { navStates << std::make_pair(code, value2); }

  int exportKind = 0;
  QList<std::pair<int, bool>> navStates;
  QWidget* pageHost;
};

// A main window that also answers the installation configuration.
class ConfigHost : public RecordingHost {
 public:
  explicit ConfigHost(TOrlConfig* config) : config_(config) {}
  TOrlConfig* GetConfig() override { return config_; }

 private:
  TOrlConfig* config_;
};

// The installer's built language libraries are the source of the texts while the scope lives;
// the language is German again after it.
class InstallerLanguagesScope {
 public:
  InstallerLanguagesScope() : previous_(GetPluginManager()) {
    languages_.SetFileName(QStringLiteral("install_"));
    languages_.SetFolder(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR));
    SetPluginManager(&languages_);
  }
  ~InstallerLanguagesScope() {
    SetPluginManager(previous_);
    SetLanguage(QStringLiteral("DE"));
  }
  InstallerLanguagesScope(const InstallerLanguagesScope&) = delete;
  InstallerLanguagesScope& operator=(const InstallerLanguagesScope&) = delete;

  TVQLPluginManager& Languages() { return languages_; }

 private:
  TVQLPluginManager languages_;
  TVQLPluginManager* previous_;
};

class PageTest : public InstallerTest {
 protected:
  void TearDown() override {
    host.reset();
    InstallerTest::TearDown();
  }
  void setParam(const char* name, const QString& value, const QString& flag = QString()) {
    SetInstallParam(QLatin1String(name), value, flag);
  }
  // The page, made by the host as the main window makes it, with the host as its page list's host.
  template <class Page>
  Page* makePage(int exportKind = 0) {
    host = std::make_unique<RecordingHost>();
    host->exportKind = exportKind;
    auto* page = new Page(host.get());
    page->SetHost(host.get());
    return page;
  }

  std::unique_ptr<RecordingHost> host;
};

}  // namespace testsupport
