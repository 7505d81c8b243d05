#pragma once
// The copy page of a set of CDs or DVDs: it hands the CD-set run (inst_CdSetCopyRun.h) the
// installation folder, the configuration and the mount roots, runs it with its bars and labels as
// the run's progress and the file dialog as its disc question, and switches the wizard to the
// success or the failure page list. Only a run someone watches (the wizard, or the unattended mode
// that shows the page) asks for a disc; the unattended installation runs the copy without the page.

#include "installer/steps/inst_CdSetCopyRun.h"
#include "installer/pages/inst_VQCopyFileDLG.h"

#include <QStringList>

#include <functional>

class TOrlConfig;

class TCDCopyFileDLg : public TCopyFileDLg {
  Q_OBJECT
 public:
  explicit TCDCopyFileDLg(QObject* owner);
  ~TCDCopyFileDLg() override;

  void TranslateTexts() override;

  // The whole run, once per entry of the page. mode: the unattended mode number, 0 in the wizard
  // (9 shows the page as a window of its own).
  void StartCdSetCopy(int mode);
  // The run of the page: its state is the last run's.
  TCdSetCopyRun& CdSetRun();
  // The file dialog that asks for a disc, owned by the page.
  bool ChooseDiscFile(const QString& title, const QString& folder, QString& chosen);
  // Switches to the success or the failure page list after a run.
  void FinishCdSetCopy();

  // Handed to each run: the folders in which discs mount (see TCdSetCopyRun::MountRoots).
  std::function<QStringList()> MountRoots;

 protected:
  bool event(QEvent* event) override;

 private:
  TOrlConfig* config() const;
};
