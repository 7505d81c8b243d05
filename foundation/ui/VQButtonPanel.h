#pragma once
// The bar of command buttons at the foot of the system's dialogs and wizard pages.
//
// A dialog style decides which standard buttons exist, ButtonsVisible which of them show; custom
// buttons are added by name. The bar places its buttons itself: the standard ones right-aligned
// in a fixed order, the custom ones after them or from the left edge. A button that shows or
// hides posts a message to the inner panel, which posts one to the bar, so the bar lays out again
// once the queue gets there. Escape clicks the visible cancel button of the bar; the default
// button (Ok, Weiter) takes Enter in a dialog. Captions are "!!" texts, translated with the form.

#include "foundation/base/Classes.h"
#include "foundation/base/EnumSet.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

enum TVQButtonType { btOK, btAbbrechen, btUebernehmen, btEnde, btSchliessen, btZurueck, btWeiter, btStarten, btCustom };
using TVQButtonTypes = TEnumSet<TVQButtonType>;

enum TVQDialogStyle { dsDialog, dsWizard, dsInfo, dsCustom };

// The messages inside the bar: a button's visibility changed, and "lay out again".
inline constexpr int WM_BUTTONVISIBILITYCHANGED = 1125;  // WM_USER + 101
inline constexpr int WM_BUTTONPANELRELAYOUT = 1126;      // WM_USER + 102

// The standard buttons a style allows (btCustom is always allowed).
TVQButtonTypes AllowedButtonTypes(TVQDialogStyle style);

// One button of the bar.
class TVQControlButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TVQControlButton(QWidget* parent = nullptr);

  TVQButtonType ButtonType = btOK;
  TNotifyEvent OnClick;

  // Takes the type's caption and width; a btAbbrechen button becomes a cancel button.
  void SetButtonType(TVQButtonType type);
  // A cancel button is clicked by Escape.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }

 protected:
  bool event(QEvent* event) override;

 private:
  bool cancel_ = false;
};

// The panel below the bar's top line that holds the buttons.
class TVQCustomPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TVQCustomPanel(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// The bar's buttons in creation order. The buttons are children of the inner panel, which frees
// them; the list only forgets or frees them on request.
class TVQControlButtonList {
 public:
  void Append(TVQControlButton* button) { buttons_.append(button); }
  const QList<TVQControlButton*>& Items() const { return buttons_; }
  // The first button of the type; nullptr when none.
  TVQControlButton* FindByType(TVQButtonType type) const;
  // The custom button with exactly that object name; nullptr when none.
  TVQControlButton* FindCustomByName(const QString& name) const;
  // Frees every standard (non-custom) button.
  void DeleteStandardButtons();

 private:
  QList<TVQControlButton*> buttons_;
};

class TVQButtonPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TVQButtonPanel(QWidget* parent = nullptr);

  TVQDialogStyle DialogStyle() const { return style_; }
  // Frees the standard buttons and creates those the style allows; custom buttons stay.
  void SetDialogStyle(TVQDialogStyle style);
  TVQButtonTypes AllowedTypes() const { return allowed_; }
  bool CustomButtonsLeft() const { return customButtonsLeft_; }
  void SetCustomButtonsLeft(bool value);
  TVQButtonTypes ButtonsVisible() const { return buttonsVisible_; }
  // Every button shows exactly when its type is in the set (custom buttons by btCustom).
  void SetButtonsVisible(TVQButtonTypes types);
  // Shows or hides the one type, the others as they are.
  void SetButtonVisible(TVQButtonType type, bool visible) {
    SetButtonsVisible(visible ? ButtonsVisible() + TVQButtonTypes{type} : ButtonsVisible() - TVQButtonTypes{type});
  }

  void SetOnClickOk(TNotifyEvent handler) { setOnClick(btOK, onClickOk_, std::move(handler)); }
  void SetOnClickAbbrechen(TNotifyEvent handler) { setOnClick(btAbbrechen, onClickAbbrechen_, std::move(handler)); }
  void SetOnClickUebernehmen(TNotifyEvent handler) {
    setOnClick(btUebernehmen, onClickUebernehmen_, std::move(handler));
  }
  void SetOnClickEnde(TNotifyEvent handler) { setOnClick(btEnde, onClickEnde_, std::move(handler)); }
  void SetOnClickSchliessen(TNotifyEvent handler) {
    setOnClick(btSchliessen, onClickSchliessen_, std::move(handler));
  }
  void SetOnClickZurueck(TNotifyEvent handler) { setOnClick(btZurueck, onClickZurueck_, std::move(handler)); }
  void SetOnClickWeiter(TNotifyEvent handler) { setOnClick(btWeiter, onClickWeiter_, std::move(handler)); }
  void SetOnClickStarten(TNotifyEvent handler) { setOnClick(btStarten, onClickStarten_, std::move(handler)); }

  // The button of the type; nullptr when the bar has none.
  TVQControlButton* GetButton(TVQButtonType type) const { return buttons_.FindByType(type); }
  // The custom button of that name; nullptr when none.
  TVQControlButton* FindButtonByName(const QString& name) const { return buttons_.FindCustomByName(name); }
  // A new custom button (width in pixels at 96 pixels per inch); nullptr when one of that name
  // exists already or it could not be made. The bar lays out again in every case.
  TVQControlButton* AddCustomButton(const QString& name, const QString& caption, int width = 75);
  TVQControlButton* AddCustomButtonWithClick(const QString& name, const QString& caption, TNotifyEvent onClick,
                                             int width = 75);
  const TVQControlButtonList& Buttons() const { return buttons_; }
  // The visible cancel button (Abbruch, Ende or Schließen) that Escape clicks; nullptr when none.
  TVQControlButton* VisibleCancelButton() const;

  // Places the buttons (only while the bar has a parent).
  void Relayout();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TNotifyEvent& handlerOf(TVQButtonType type);
  void setOnClick(TVQButtonType type, TNotifyEvent& slot, TNotifyEvent handler);
  TVQControlButton* ensureButton(TVQButtonType type);
  TVQControlButton* createCustomButton(const QString& name, const QString& caption, int width);
  void rebuildStandardButtons();
  void placeButton(TVQControlButton* button, int& x);

  TVQDialogStyle style_ = dsDialog;
  TVQButtonTypes allowed_;
  TVQControlButtonList buttons_;
  bool customButtonsLeft_ = false;
  TVQButtonTypes buttonsVisible_;
  TNotifyEvent onClickOk_, onClickSchliessen_, onClickUebernehmen_, onClickWeiter_, onClickZurueck_,
      onClickAbbrechen_, onClickEnde_, onClickStarten_, noHandler_;
  QWidget* topLine_ = nullptr;
  TVQCustomPanel* inner_ = nullptr;
};
