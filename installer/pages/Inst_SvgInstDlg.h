#pragma once
// The page that makes sure SVG drawings can be shown: it tests the SVG viewer control, registers
// the control's library again when the control cannot be made, and otherwise runs the viewer's
// installer from the medium in the installer's language. Results show on the page; errors go to
// the install log's "Error" and "Errortext" lists, after what earlier pages wrote there.
//
// Here Qt draws SVG itself: the control "works" when Qt's SVG module renders a test drawing, so
// the page reports the viewer present and starts nothing. The system side (making the control,
// its registration, the installer run) sits behind TSvgViewerSystem so that the other roads can
// be driven by a test.

#include "config/store/OrlConfigDomXml.h"
#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_InstallLog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class QLabel;
class TVQTitle;

// The page starts its check once it is laid out.
inline constexpr int WM_INST_CHECK_SVG_VIEWER = 1725;  // WM_USER + 701

// The control's programmatic id.
inline constexpr const char16_t* kSvgControlProgId = u"Adobe.SVGCtl.3";

// What the page asks of the system.
class TSvgViewerSystem {
 public:
  virtual ~TSvgViewerSystem() = default;
  // Whether the control can be made: Qt's SVG renderer draws a small test drawing.
  virtual bool CreateControl();
  // The library registered for the control; empty when the control is not registered.
  virtual QString ControlLibraryPath();
  // Registers the library (folder without trailing delimiter, file name); raises on failure.
  virtual void RegisterLibrary(const QString& folder, const QString& fileName);
  // Runs the installer and waits for it; raises when it cannot be started.
  virtual void RunInstaller(const QString& path);
};

class TInstSVGDlg : public TInstBaseForm {
  Q_OBJECT
 public:
  explicit TInstSVGDlg(QObject* owner);
  ~TInstSVGDlg() override;

  // Replaces the system side (a test's fake); the page owns it.
  void SetSystem(std::unique_ptr<TSvgViewerSystem> system);

  void EnterPage() override;
  void LayoutPage() override;
  void TranslateTexts() override;

  // Message 1725: the check, once per run.
  void CheckAndInstall();
  void EnsureSvgViewer();
  // Tries the control; when it cannot be made, registers its library again and tries once more.
  bool SvgViewerWorks();
  QString GetSvgControlPath();
  void RegisterSvgControl();
  // "en", or the INSTSPRACHE value when the installer folder has its "<code>_SVGView.exe".
  QString SvgInstallerLanguage();
  void RunSvgInstaller(const QString& code);
  // The folder of the viewer's installer: ACROBATDIR below the program's folder (INSTDIR for a
  // CD set).
  QString InstallerFolder();

  bool Started() const { return started_; }
  bool InstallerRan() const { return installerRan_; }
  const QStringList& ErrorPaths() const { return errorPaths_; }
  const QStringList& ErrorTexts() const { return errorTexts_; }
  // The installer that RunSvgInstaller started last; empty when none.
  const QString& LastInstaller() const { return lastInstaller_; }
  // The run's install log, into which the page adds its errors; its own unless the installer
  // hands in the run's.
  std::shared_ptr<TInstallLog> InstallLog = std::make_shared<TInstallLog>();

  QWidget* Panelmain;
  TVQTitle* VQTitle;
  QWidget* PnlText;
  QLabel* Label2;
  QLabel* lblText1;
  QLabel* lblText3;
  QLabel* Lblok;
  QLabel* lblerr;
  QLabel* lblnoinst;
  QLabel* lblWait;

 protected:
  bool event(QEvent* event) override;

 private:
  void addError(const QString& path, const QString& text);
  void writeLists();

  std::unique_ptr<TSvgViewerSystem> system_;
  bool started_ = false;
  bool installerRan_ = false;
  QStringList errorPaths_;
  QStringList errorTexts_;
  // The errors added since the log was last written.
  QList<std::pair<QString, QString>> unloggedErrors_;
  bool logOpen_ = false;
  QString lastInstaller_;
};
