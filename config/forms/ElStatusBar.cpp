/*
 * Builds a horizontal status bar of framed, sunken panels. Each panel keeps its text and HTML flag
 * and redraws its label whenever either changes. A control set into a panel replaces the label
 * until it is cleared. Panels are indexed in the order AddPanel appends them.
 */
#include "config/forms/ElStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

TElStatusPanel::TElStatusPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  layout->addWidget(label_);
}

void TElStatusPanel::SetText(const QString& text) {
  text_ = text;
  showText();
}

void TElStatusPanel::SetIsHTML(bool isHtml) {
  isHtml_ = isHtml;
  showText();
}

void TElStatusPanel::SetControl(QWidget* control) {
  if (control_ != nullptr) layout()->removeWidget(control_);
  control_ = control;
  if (control_ != nullptr) {
    control_->setParent(this);
    layout()->addWidget(control_);
    control_->show();
  }
  // The label shows only while no control is set, so passing nullptr brings the text back.
  label_->setVisible(control_ == nullptr);
}

void TElStatusPanel::showText() {
  // Both setters end here, so setting the text before or after the HTML flag gives the same
  // result.
  label_->setTextFormat(isHtml_ ? Qt::RichText : Qt::PlainText);
  label_->setText(text_);
}

TElStatusBar::TElStatusBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
}

TElStatusPanel* TElStatusBar::AddPanel(int width) {
  auto* panel = new TElStatusPanel(this);
  auto* row = static_cast<QHBoxLayout*>(layout());
  // A positive width fixes the panel's size; otherwise stretch factor 1 makes all flexible panels
  // share the leftover width equally.
  if (width > 0) {
    panel->setFixedWidth(width);
    row->addWidget(panel);
  } else {
    row->addWidget(panel, 1);
  }
  panels_.append(panel);
  return panel;
}
