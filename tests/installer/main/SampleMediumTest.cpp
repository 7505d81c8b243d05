// The sample medium the repository makes (scripts/make-sample-medium.sh): the installer reads
// it, and runs its external installers from it.

#include "config/store/OrlConfigDomXml.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/system/VQSpecialFolders.h"
#include "installer/base/OrlExtInstallTypes.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/main/ORLInstall.h"
#include "installer/pages/Inst_ExternalDlg.h"

#include "tests/installer/main/MainWindowFixture.h"
#include "tests/support/WaitLimits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

class SampleMedium : public testsupport::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    QProcess make;
    make.start(QStringLiteral("bash"), {QStringLiteral(ORL_SAMPLE_MEDIUM_SCRIPT), medium, QStringLiteral("--build-dir"),
                                        QStringLiteral(ORL_BUILD_DIR)});
    ASSERT_TRUE(make.waitForFinished(testsupport::kGenerousWaitMs));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    pages = DefaultWizardPageFactories();
  }
  // The window as the installer on the medium makes it, with the medium's configuration named.
  TOrlInstallForm& createOnMedium() { return create({medium + QStringLiteral("/Install.cfg")}); }
};

TEST_F(SampleMedium, CarriesTheInstallerWithItsLanguagesAndAConfigurationInTheSystemsFormat) {
  EXPECT_EQ(contentOf(medium + QStringLiteral("/install")), contentOf(QStringLiteral(ORL_INSTALL_PROGRAM)));
  EXPECT_TRUE(QFileInfo(medium + QStringLiteral("/install")).isExecutable());
  for (const char* code : {"de", "en"})
    EXPECT_TRUE(QFileInfo::exists(medium + QStringLiteral("/install_lang_%1.dll").arg(QLatin1String(code)))) << code;
  // The project file beside the installer is the one chosen unless the configuration is named.
  EXPECT_EQ(ChooseConfigFile(medium, {}), medium + QStringLiteral("/Orl.vqk"));

  TOrlInstallForm& form = createOnMedium();
  EXPECT_FALSE(form.Terminating());
  EXPECT_EQ(form.ExitCode(), 0);
  EXPECT_EQ(GetInstDir(), GetWindowsProgPath() + QStringLiteral("/Korvane Sample"));
  EXPECT_TRUE(GetInstDir().startsWith(systemRoot())) << GetInstDir().toStdString();
  EXPECT_EQ(GetInstallModi(), QStringList({QStringLiteral("VOLL"), QStringLiteral("CD"), QStringLiteral("NETZWERK")}));
  EXPECT_EQ(GetAvailLang(), QStringList({QStringLiteral("DE"), QStringLiteral("EN")}));
  EXPECT_EQ(GetInstSprache(), QStringLiteral("EN"));
  EXPECT_EQ(GetBlackList(), QStringList({QStringLiteral("obsolete.dat"), QStringLiteral("OLDPLUGIN")}));
  EXPECT_EQ(GetBackupList(), QStringList{QStringLiteral("DATA\\parts.csv")});
  // The installer's own files and the folders of other systems stay on the medium.
  const QString noCopy = GetInstallParamValue(QStringLiteral("NOCOPYLIST"), QString());
  for (const char* name : {"INSTALL_LANG_DE.DLL", "INSTALL.CFG"}) EXPECT_TRUE(noCopy.contains(QLatin1String(name))) << name;
  const QString noCopyFolders = GetInstallParamValue(QStringLiteral("NOCOPYDIRLIST"), QString());
  for (const char* name : {"\\ADOBE", "\\EXTINSTALLER"}) EXPECT_TRUE(noCopyFolders.contains(QLatin1String(name))) << name;
  // The stand-in catalogue program is found under its Windows name and carries its version.
  EXPECT_EQ(GetAppFullVersion(), QStringLiteral("2.4.0.17"));

  ASSERT_NE(form.ExtInstallers, nullptr);
  ASSERT_EQ(form.ExtInstallers->Count(), 2);
  EXPECT_EQ(form.ExtInstallers->Get(0)->InstName.GetText(QStringLiteral("EN")), QStringLiteral("Sample runtime"));
  EXPECT_TRUE(form.ExtInstallers->Get(0)->NoSkip);
  EXPECT_EQ(form.ExtInstallers->Get(1)->GetInstallExe(), QStringLiteral("ExtInstaller\\driver\\setup.exe"));
  EXPECT_NE(qobject_cast<TInstExternDlg*>(form.Page(TWizardPage::Extern)), nullptr);
}

TEST_F(SampleMedium, ItsExternalInstallersRunUnattendedAndItsWindowsProgramIsLeftAlone) {
  TOrlInstallForm& form = createOnMedium();
  auto* external = qobject_cast<TInstExternDlg*>(form.Page(TWizardPage::Extern));
  ASSERT_NE(external, nullptr);
  // The copy has made the installation folder (with a blank in its name) by now.
  const QString instDir = GetInstDir();
  ASSERT_TRUE(QDir().mkpath(instDir));
  external->SetMainWindow(&form);
  external->EnterPage();
  SendWindowMessage(external, WM_INST_RUN_EXTERNAL_INSTALLERS, 1, 0);

  EXPECT_EQ(contentOf(instDir + QStringLiteral("/SampleRuntime/installed.txt")),
            (QStringLiteral("--target=") + instDir + QStringLiteral("\n--language=EN\n--voll\n")).toUtf8());
  EXPECT_EQ(GetInstErrorFlag(), QStringLiteral("0"));
  TOrlConfigXML log;
  log.OpenFile(instDir + QStringLiteral("/Uninstall.log"));
  QStringList warnings;
  ReadUninstallLogList(&log, QStringLiteral("Warning"), warnings);
  EXPECT_EQ(warnings, QStringList{medium + QStringLiteral("/ExtInstaller/driver/setup.exe")});
  QStringList errors;
  ReadUninstallLogList(&log, QStringLiteral("Errortext"), errors);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

}  // namespace
