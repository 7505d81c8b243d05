/*
 * Runs the CD-set copy when the page receives WM_INST_STARTWORK, whose LParam carries the mode,
 * and afterwards chooses the wizard's next page list from the run's outcome.
 */
#include "installer/pages/inst_CdSatzCopyFileDlg.h"

#include "config/store/OrlConfig.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQTitle.h"
#include "installer/base/inst_CLASSES.h"

#include <memory>

TCDCopyFileDLg::TCDCopyFileDLg(QObject* owner) : TCopyFileDLg(owner, std::make_unique<TCdSetCopyRun>()) {
  setObjectName(QStringLiteral("CDCopyFileDLg"));
  // The sub-caption names the set.
  TranslateTexts();
}

TCDCopyFileDLg::~TCDCopyFileDLg() = default;

TCdSetCopyRun& TCDCopyFileDLg::CdSetRun() { return static_cast<TCdSetCopyRun&>(CopyRun()); }

void TCDCopyFileDLg::TranslateTexts() {
  TCopyFileDLg::TranslateTexts();
  VQTitle->SetSubCaption(
      TranslateWide(QStringLiteral("!!Der CD/DVD Satz %s wird auf Ihrem System installiert.")).replace(QStringLiteral("%s"), GetInstName()));
}

bool TCDCopyFileDLg::event(QEvent* event) {
  if (WindowMessageEvent* message = AsWindowMessage(event); message != nullptr && message->Message() == WM_INST_STARTWORK) {
    StartCdSetCopy(message->LParam().toInt());
    return true;
  }
  return TCopyFileDLg::event(event);
}

TOrlConfig* TCDCopyFileDLg::config() const {
  try {
    // GetConfig is not const, hence the cast; an exception from it gives the run a null
    // configuration instead of ending the copy.
    return const_cast<TCDCopyFileDLg*>(this)->GetConfig();
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool TCDCopyFileDLg::ChooseDiscFile(const QString& title, const QString& folder, QString& chosen) {
  return OpenFileDialog(this, QString(), QStringLiteral("Zmb.*"), folder, title, chosen, OFN_FILEMUSTEXIST);
}

void TCDCopyFileDLg::StartCdSetCopy(int mode) {
  // A start while the page is already started returns at once.
  if (Started) return;
  TInstBusyScope busy(*this);
  BeginCopyRun(mode == 9);
  TCdSetCopyRun& run = CdSetRun();
  // Only a run someone watches may ask for a disc; the unattended run fails instead.
  run.Interactive = WizardActive() || mode == 9;
  run.Config = config();
  run.ChooseDiscFile = [this](const QString& title, const QString& folder, QString& chosen) {
    return ChooseDiscFile(title, folder, chosen);
  };
  // An empty MountRoots leaves the run's own MountRoots as it was.
  if (MountRoots) run.MountRoots = MountRoots;
  setCursor(Qt::WaitCursor);
  {
    // The guard resets the cursor even when Run throws, because its destructor runs as the
    // exception leaves the block.
    struct Restore {
      TCDCopyFileDLg* page;
      ~Restore() { page->unsetCursor(); }
    } restore{this};
    run.Run();
  }
  // In mode 9 the page is hidden once the copy ends, before the outcome is handled.
  if (mode == 9) hide();
  FinishCdSetCopy();
}

void TCDCopyFileDLg::FinishCdSetCopy() {
  // An aborted run goes to EndAbortedCopyRun and no page list is built.
  if (CdSetRun().Aborted()) {
    EndAbortedCopyRun();
    return;
  }
  TInstBaseForm* host = Host();
  // Outside the wizard, or without a host, nothing more follows the run.
  if (!WizardActive() || host == nullptr) return;
  // Any error flag other than "0" leads to the failure list, which is told whether nothing at all
  // was copied.
  if (GetInstErrorFlag() != QLatin1String("0")) {
    host->SetNavButtonState(13, true, false);
    host->BuildFailurePageList(CdSetRun().NothingCopied);
  } else {
    host->BuildSuccessPageList();
  }
}
