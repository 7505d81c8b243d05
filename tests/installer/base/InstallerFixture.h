#pragma once
// A medium in the test's own folder with an installation configuration on it, and the install
// parameters of a run over it.

#include "config/store/OrlConfigDomXml.h"
#include "config/store/OrlConfigExe.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"

#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{' << list.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString() << '}';
}

namespace testsupport {

// An installation configuration: the root element with the attributes, holding the content.
inline QByteArray InstallConfigDocument(const QByteArray& content, const QByteArray& rootAttributes = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\"" +
         (rootAttributes.isEmpty() ? QByteArray() : " " + rootAttributes) + ">" + content + "</KORVANE>";
}

// A file that carries a version, as the system's programs and language files do.
inline QByteArray VersionedFile(const QByteArray& version, const QByteArray& productName = "Korvane Catalogue") {
  return "ORL-VERSIONINFO\nFileVersion=" + version + "\nProductName=" + productName + "\nEND-ORL-VERSIONINFO\n";
}

// A list section ("Files", "Error", "Warning" ...) of the uninstall log in an installation folder.
inline QStringList UninstallLogList(const QString& instDir, const QString& name) {
  TOrlConfigXML log;
  log.OpenFile(instDir + QStringLiteral("/Uninstall.log"));
  QStringList list;
  ReadUninstallLogList(&log, name, list);
  return list;
}

class InstallerTest : public TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    medium = makeDir(QStringLiteral("medium"));
    parameters = std::make_unique<TInstCfgList>(medium);
    scope = std::make_unique<TInstCfgListScope>(*parameters);
  }
  void TearDown() override {
    scope.reset();
    parameters.reset();
    TempEnvironmentTest::TearDown();
  }

  // Writes "Install.cfg" onto the medium and opens it.
  void openConfig(const QByteArray& content, const QByteArray& rootAttributes = {}) {
    configPath = writeFile(QStringLiteral("medium/Install.cfg"), InstallConfigDocument(content, rootAttributes));
    ASSERT_TRUE(config.OpenFile(configPath, true));
  }

  QString value(const char* name) { return GetInstallParamValue(QLatin1String(name), QStringLiteral("<missing>")); }
  QString flag(const char* name) { return GetInstallParamFlag(QLatin1String(name), QStringLiteral("<missing>")); }

  ScriptedDialogService dialogs;
  QString medium;
  std::unique_ptr<TInstCfgList> parameters;
  std::unique_ptr<TInstCfgListScope> scope;
  TOrlConfigExe config;
  QString configPath;
};

}  // namespace testsupport
