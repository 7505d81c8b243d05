#pragma once
// The status bar a configured form may carry: a row of panels, each showing a text (plain or
// HTML) or holding a control of its own.

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

class TElStatusPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TElStatusPanel(QWidget* parent = nullptr);

  QString Text() const { return text_; }
  void SetText(const QString& text);
  bool IsHTML() const { return isHtml_; }
  void SetIsHTML(bool isHtml);
  // The control shown in the panel instead of its text; nullptr for none. The panel takes it
  // as its child.
  QWidget* Control() const { return control_; }
  void SetControl(QWidget* control);

 private:
  void showText();

  QLabel* label_ = nullptr;
  QWidget* control_ = nullptr;
  QString text_;
  bool isHtml_ = false;
};

class TElStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit TElStatusBar(QWidget* parent = nullptr);

  // A new panel at the right end; a width of 0 or less lets it take the room left.
  TElStatusPanel* AddPanel(int width = 0);
  int PanelCount() const { return int(panels_.size()); }
  TElStatusPanel* Panel(int index) const { return panels_.at(index); }

 private:
  QList<TElStatusPanel*> panels_;
};
