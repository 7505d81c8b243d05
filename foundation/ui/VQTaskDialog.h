#pragma once
// The task dialog component: holds the texts, icons, flags and buttons of a task dialog as
// properties, fills the configuration record of the task dialog form from them, runs it, turns
// its notifications into events and hands property changes made while the dialog is shown on to
// it as messages. The message dialogs create one per message.

#include "foundation/base/Classes.h"
#include "foundation/base/EnumSet.h"
#include "foundation/ui/VQTaskDialogForm.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

enum TLMDTaskDlgIcon { tdiBlank, tdiWarning, tdiQuestion, tdiError, tdiInformation, tdiBlankAgain, tdiShield };

// The sixteen flags in bit order: the set's value is the record's flag word.
enum TLMDTaskDialogFlag {
  tdfEnableHyperlinks,
  tdfUseHiconMain,
  tdfUseHiconFooter,
  tdfAllowDialogCancellation,
  tdfUseCommandLinks,
  tdfUseCommandLinksNoIcon,
  tdfExpandFooterArea,
  tdfExpandedByDefault,
  tdfVerificationFlagChecked,
  tdfShowProgressBar,
  tdfShowMarqueeProgressBar,
  tdfCallbackTimer,
  tdfPositionRelativeToWindow,
  tdfRtlLayout,
  tdfNoDefaultRadioButton,
  tdfCanBeMinimized,
};
using TLMDTaskDialogFlags = TEnumSet<TLMDTaskDialogFlag>;

enum TLMDTaskDialogCommonButton { tdcbOk, tdcbYes, tdcbNo, tdcbCancel, tdcbRetry, tdcbClose };
using TLMDTaskDialogCommonButtons = TEnumSet<TLMDTaskDialogCommonButton>;

enum TLMDTaskDlgProgressState { tdpsNormal, tdpsError, tdsPaused };

using TLMDOnTaskDialogHyperlink = std::function<void(QObject* sender, const QString& href)>;
using TLMDOnTaskDialogTimer = std::function<void(QObject* sender, quint32 tickCount)>;
using TLMDOnTaskDialogChecked = std::function<void(QObject* sender, bool state)>;
using TLMDOnTaskDialogButtonClick = std::function<void(QObject* sender, bool& noCloseDialog)>;
using TLMDOnTaskDialogCommonButtonClick =
    std::function<void(QObject* sender, TLMDTaskDialogCommonButton button, bool& noCloseDialog)>;

class TVQTaskDialog;

// What the buttons and radio buttons of the component share.
class TVQTaskDlgBaseButton {
 public:
  TVQTaskDlgBaseButton(TVQTaskDialog* component, int buttonId) : component_(component), ButtonId(buttonId) {}
  virtual ~TVQTaskDlgBaseButton() = default;
  TVQTaskDlgBaseButton(const TVQTaskDlgBaseButton&) = delete;
  TVQTaskDlgBaseButton& operator=(const TVQTaskDlgBaseButton&) = delete;

  // Kept in the component's record as its default (radio) button, not in the item.
  virtual bool IsDefault() const;
  // Sends the enabled state the record cannot carry to the shown dialog.
  virtual void ApplyState();
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  // True makes this button the default; false clears the default only when it was this one.
  virtual void SetIsDefault(bool isDefault);
  // Clicks the button in the shown dialog.
  virtual void Click();

 protected:
  virtual int EnableMessage() const = 0;
  virtual int ClickMessage() const = 0;
  virtual int& DefaultField() const = 0;
  TVQTaskDialog* component_;

 public:
  int ButtonId;
  QString Caption;

 private:
  bool enabled_ = true;
};

class TVQTaskDlgButton : public TVQTaskDlgBaseButton {
 public:
  TVQTaskDlgButton(TVQTaskDialog* component, int collectionId) : TVQTaskDlgBaseButton(component, 200 + collectionId) {}
  void ApplyState() override;
  bool IsElevationButton() const { return elevation_; }
  void SetIsElevationButton(bool elevation);
  // Raises OnClick; noCloseDialog keeps the dialog open.
  void DoClick(bool& noCloseDialog);
  void Assign(const TVQTaskDlgButton& other);

  TLMDOnTaskDialogButtonClick OnClick;

 protected:
  int EnableMessage() const override { return TDM_ENABLE_BUTTON; }
  int ClickMessage() const override { return TDM_CLICK_BUTTON; }
  int& DefaultField() const override;

 private:
  bool elevation_ = false;
};

class TVQTaskDlgRadioButton : public TVQTaskDlgBaseButton {
 public:
  TVQTaskDlgRadioButton(TVQTaskDialog* component, int collectionId)
      : TVQTaskDlgBaseButton(component, 300 + collectionId) {}
  void DoClick();
  void Assign(const TVQTaskDlgRadioButton& other);

  TNotifyEvent OnClick;

 protected:
  int EnableMessage() const override { return TDM_ENABLE_RADIO_BUTTON; }
  int ClickMessage() const override { return TDM_CLICK_RADIO_BUTTON; }
  int& DefaultField() const override;
};

// The component's collection of buttons or radio buttons. Each new item gets the next collection
// identifier; the counter is never reset, so identifiers are not reused.
template <class Item>
class TVQTaskDlgButtons {
 public:
  explicit TVQTaskDlgButtons(TVQTaskDialog* component) : component_(component) {}
  Item* Add() {
    items_.push_back(std::make_unique<Item>(component_, nextId_++));
    return items_.back().get();
  }
  int Count() const { return int(items_.size()); }
  Item* Items(int index) const { return items_.at(size_t(index)).get(); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  void Clear() { items_.clear(); }
  // Copies the other collection's items.
  void Assign(const TVQTaskDlgButtons& other) {
    Clear();
    for (const auto& item : other.items_) Add()->Assign(*item);
  }

 private:
  TVQTaskDialog* component_;
  int nextId_ = 0;
  std::vector<std::unique_ptr<Item>> items_;
};

class TVQTaskDlgControl {
 public:
  explicit TVQTaskDlgControl(TVQTaskDialog* component) : component_(component) {}
  virtual ~TVQTaskDlgControl() = default;
  TVQTaskDlgControl(const TVQTaskDlgControl&) = delete;
  TVQTaskDlgControl& operator=(const TVQTaskDlgControl&) = delete;
  virtual void ApplyState() = 0;

 protected:
  TVQTaskDialog* component_;
};

class TVQTaskProgressBar : public TVQTaskDlgControl {
 public:
  using TVQTaskDlgControl::TVQTaskDlgControl;
  // Sends marquee, range, position and state, in this order.
  void ApplyState() override;
  void Assign(const TVQTaskProgressBar& other);

  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const { return position_; }
  void SetPosition(int value);
  TLMDTaskDlgProgressState State() const { return state_; }
  void SetState(TLMDTaskDlgProgressState state);
  bool Marquee() const { return marquee_; }
  void SetMarquee(bool marquee);
  int MarqueSpeed() const { return marqueSpeed_; }
  void SetMarqueSpeed(int speed);

 private:
  void sendRange();
  void sendMarquee();
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  TLMDTaskDlgProgressState state_ = tdpsNormal;
  bool marquee_ = false;
  int marqueSpeed_ = 0;
};

class TVQTaskDialog : public QObject {
  Q_OBJECT
 public:
  explicit TVQTaskDialog(QObject* owner = nullptr);
  ~TVQTaskDialog() override;

  // Runs the dialog with the owner's window as parent (none without a widget owner).
  bool Execute();
  // Runs the dialog; true when it ran and was not closed by Cancel (identifier 2).
  bool ExecuteWithParent(QWidget* parent);
  // Sends a message to the shown dialog; -1 while no dialog is known.
  qintptr SendToDialog(int message, qintptr wParam = 0, const QVariant& lParam = {});
  // Copies the properties (not the events) of the other component.
  void Assign(const TVQTaskDialog& other);

  // The record as the properties have filled it (its buttons are filled by ExecuteWithParent).
  TTaskDialogConfig& Config() { return config_; }

  const QString& Title() const { return title_; }
  void SetTitle(const QString& value);
  const QString& MainInstruction() const { return mainInstruction_; }
  void SetMainInstruction(const QString& value);
  const QString& Content() const { return content_; }
  void SetContent(const QString& value);
  const QString& VerificationText() const { return verificationText_; }
  void SetVerificationText(const QString& value);
  const QString& ExpandedInformation() const { return expandedInformation_; }
  void SetExpandedInformation(const QString& value);
  const QString& ExpandedControlText() const { return expandedControlText_; }
  void SetExpandedControlText(const QString& value);
  const QString& CollapsedControlText() const { return collapsedControlText_; }
  void SetCollapsedControlText(const QString& value);
  const QString& FooterText() const { return footerText_; }
  void SetFooterText(const QString& value);
  TLMDTaskDlgIcon MainIcon() const { return mainIcon_; }
  void SetMainIcon(TLMDTaskDlgIcon icon);
  TLMDTaskDlgIcon FooterIcon() const { return footerIcon_; }
  void SetFooterIcon(TLMDTaskDlgIcon icon);
  const QIcon& CustomMainIcon() const { return customMainIcon_; }
  void SetCustomMainIcon(const QIcon& icon);
  const QIcon& CustomFooterIcon() const { return customFooterIcon_; }
  void SetCustomFooterIcon(const QIcon& icon);
  TLMDTaskDialogFlags Flags() const { return flags_; }
  void SetFlags(TLMDTaskDialogFlags flags);
  TLMDTaskDialogCommonButtons CommonButtons() const { return commonButtons_; }
  void SetCommonButtons(TLMDTaskDialogCommonButtons buttons);
  int Width() const { return config_.width; }
  void SetWidth(int width) { config_.width = width; }

  TVQTaskDlgButtons<TVQTaskDlgButton>& Buttons() { return buttons_; }
  TVQTaskDlgButtons<TVQTaskDlgRadioButton>& RadioButtons() { return radioButtons_; }
  TVQTaskProgressBar& ProgressBar() { return progressBar_; }

  // The results of the last run.
  int ButtonResult() const { return buttonResult_; }
  int RadioButtonResult() const { return radioButtonResult_; }
  bool VerificationChecked() const { return verificationChecked_; }

  // The callback the record carries; data is the component.
  static qint32 DialogCallback(QObject* window, int notification, qintptr wParam, const QVariant& lParam, void* data);

  TNotifyEvent OnDialogConstructed, OnHelp, OnDestroyed, OnNavigated, OnCreated;
  TLMDOnTaskDialogHyperlink OnHyperlink;
  TLMDOnTaskDialogTimer OnTimer;
  TLMDOnTaskDialogChecked OnVerificationClicked;
  TLMDOnTaskDialogChecked OnExpandoButtonClicked;
  TLMDOnTaskDialogCommonButtonClick OnCommonButtonClick;

 protected:
  // True when the dialog is to stay open.
  virtual bool DoButtonClicked(int id);
  virtual void DoCreated();
  virtual void DoRadioButtonClicked(int id);
  virtual void DoHyperlinkClicked(const QString& link);
  virtual void DoNavigated();
  virtual void DoTimer(quint32 tickCount);
  virtual void DoDestroyed();
  virtual void DoDialogConstructed();
  virtual void DoVerificationClicked(bool checked);
  virtual void DoHelp();
  virtual void DoExpandoButtonClicked(bool expanded);
  virtual bool DoCommonButtonClick(TLMDTaskDialogCommonButton button);

 private:
  friend class TVQTaskDlgButton;
  friend class TVQTaskDlgRadioButton;
  void applyControlStates();
  void setElementText(QString& field, QString& recordField, const QString& value, int element);

  QPointer<QObject> window_;
  TTaskDialogConfig config_;
  TVQTaskProgressBar progressBar_;
  TLMDTaskDialogFlags flags_;
  TLMDTaskDlgIcon footerIcon_ = tdiBlank;
  TLMDTaskDlgIcon mainIcon_ = tdiBlank;
  QIcon customFooterIcon_;
  QIcon customMainIcon_;
  TVQTaskDlgButtons<TVQTaskDlgRadioButton> radioButtons_;
  TVQTaskDlgButtons<TVQTaskDlgButton> buttons_;
  int radioButtonResult_ = 0;
  int buttonResult_ = 0;
  bool verificationChecked_ = false;
  QString collapsedControlText_, verificationText_, footerText_, expandedInformation_, title_,
      expandedControlText_, mainInstruction_, content_;
  TLMDTaskDialogCommonButtons commonButtons_;
};
