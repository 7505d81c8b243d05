/*
 * Builds the shared frame of the installer's wizard pages and the helpers the pages use with it.
 * MakeInstPagePanel makes a panel holding a fixed-height title band above a stretching body.
 * LendPanel moves a panel between the widget that shows it and its home. The other two functions
 * name and wrap a page's labels and set a closing page's navigation buttons.
 */
#include "installer/base/InstPagePanel.h"

#include "foundation/ui/NamedPictures.h"
#include "installer/base/inst_BaseForm.h"

#include <QPixmap>

TInstPagePanel MakeInstPagePanel(QWidget* page) {
  TInstPagePanel result;
  result.Panel = new QWidget(page);
  result.Panel->setObjectName(QStringLiteral("PanelMain"));
  auto* layout = new QVBoxLayout(result.Panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  result.Title = new TVQTitle(result.Panel);
  result.Title->setObjectName(QStringLiteral("VQTitle"));
  result.Title->setFixedHeight(TVQTitle::Scale(60));
  // The pages' bands are flat, across the top, with the installer's picture at their right end.
  result.Title->SetTitleStyle(tsFlat);
  result.Title->SetAlign(alTop);
  QPixmap glyph;
  GetPicture(QStringLiteral("ImgInstaller_55"), glyph);
  result.Title->SetGlyph(glyph);
  layout->addWidget(result.Title);
  result.Body = new QWidget(result.Panel);
  result.BodyLayout = new QVBoxLayout(result.Body);
  result.BodyLayout->setContentsMargins(12, 10, 12, 8);
  result.BodyLayout->setSpacing(8);
  // Stretch factor 1 gives the body all the height the band leaves, while the band keeps its fixed
  // height.
  layout->addWidget(result.Body, 1);
  return result;
}

void ShowClosingPageButtons(TInstBaseForm* host) {
  if (host == nullptr) return;
  host->SetNavButtonState(13, true, false);
  host->SetNavButtonState(10, false, false);
  host->SetNavButtonState(11, false, false);
  host->SetNavButtonState(32, true, true);
}

void LendPanel(QWidget* panel, QWidget* host, QWidget* home) {
  // With host null the panel goes home, so home must then be a valid widget: target is
  // dereferenced without a check.
  QWidget* target = host != nullptr ? host : home;
  panel->setParent(target);
  if (target->layout() != nullptr) target->layout()->addWidget(panel);
  // Qt hides a widget whose parent changes, so without show() a lent panel would stay invisible in
  // its new place.
  panel->show();
}

QLabel* MakePageLabel(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}
