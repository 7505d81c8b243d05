/*
 * Implements the task dialog component. Setters mirror each property into config_.
 * ExecuteWithParent copies the button collections and flags into that record and runs
 * VQTaskDialogIndirect. DialogCallback carries the component as its data; it records the shown
 * window and routes each notification to a Do method that raises the matching event. While window_
 * is known, setters also send their change to the dialog; otherwise SendToDialog returns -1 and
 * only the record changes. On TDN_CREATED the states the record cannot carry (enabled, elevation,
 * progress bar) are sent in one pass.
 */
#include "foundation/ui/VQTaskDialog.h"

#include "foundation/base/WindowMessage.h"

#include <QWidget>

// --- buttons ---

bool TVQTaskDlgBaseButton::IsDefault() const { return DefaultField() == ButtonId; }

// Sends the enabled state whether or not it changed; applyControlStates calls this when the dialog
// is created.
void TVQTaskDlgBaseButton::ApplyState() { component_->SendToDialog(EnableMessage(), ButtonId, qlonglong(enabled_)); }

void TVQTaskDlgBaseButton::SetEnabled(bool enabled) {
  // A change made before the dialog shows only updates enabled_, because no window is known yet;
  // ApplyState delivers it at creation.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  component_->SendToDialog(EnableMessage(), ButtonId, qlonglong(enabled));
}

// DefaultField is a single record field, so making one item the default replaces any other;
// clearing touches it only when this item holds it.
void TVQTaskDlgBaseButton::SetIsDefault(bool isDefault) {
  if (isDefault)
    DefaultField() = ButtonId;
  else if (DefaultField() == ButtonId)
    DefaultField() = 0;
}

// Does nothing visible while no dialog is shown, since SendToDialog then returns -1.
void TVQTaskDlgBaseButton::Click() { component_->SendToDialog(ClickMessage(), ButtonId); }

// Buttons share config_.defaultButton and radio buttons config_.defaultRadioButton; friendship
// lets the items write the record directly.
int& TVQTaskDlgButton::DefaultField() const { return component_->config_.defaultButton; }

void TVQTaskDlgButton::ApplyState() {
  TVQTaskDlgBaseButton::ApplyState();
  component_->SendToDialog(TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, ButtonId, qlonglong(elevation_));
}

void TVQTaskDlgButton::SetIsElevationButton(bool elevation) {
  if (elevation == elevation_) return;
  elevation_ = elevation;
  component_->SendToDialog(TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, ButtonId, qlonglong(elevation));
}

void TVQTaskDlgButton::DoClick(bool& noCloseDialog) {
  // noCloseDialog arrives false from DoButtonClicked; a handler sets it to keep the dialog open.
  if (OnClick) OnClick(component_, noCloseDialog);
}

void TVQTaskDlgButton::Assign(const TVQTaskDlgButton& other) {
  Caption = other.Caption;
  SetEnabled(other.Enabled());
  // The collection's fresh identifier is replaced by the source's. It is set before SetIsDefault,
  // so the default field names the copied identifier.
  ButtonId = other.ButtonId;
  SetIsDefault(other.IsDefault());
  // Elevation is copied without a message; a shown dialog receives it only through ApplyState.
  elevation_ = other.elevation_;
  OnClick = other.OnClick;
}

int& TVQTaskDlgRadioButton::DefaultField() const { return component_->config_.defaultRadioButton; }

void TVQTaskDlgRadioButton::DoClick() {
  if (OnClick) OnClick(component_);
}

void TVQTaskDlgRadioButton::Assign(const TVQTaskDlgRadioButton& other) {
  Caption = other.Caption;
  SetEnabled(other.Enabled());
  ButtonId = other.ButtonId;
  SetIsDefault(other.IsDefault());
  OnClick = other.OnClick;
}

// --- progress bar ---

void TVQTaskProgressBar::sendRange() {
  // Min goes in the low 16 bits and max in the high 16 bits, e.g. 0 and 100 give 100 << 16 =
  // 6553600; only the low 16 bits of each bound are sent.
  component_->SendToDialog(TDM_SET_PROGRESS_BAR_RANGE, 0, qlonglong(quint32(min_ & 0xFFFF) | (quint32(max_ & 0xFFFF) << 16)));
}

void TVQTaskProgressBar::sendMarquee() {
  // The marquee switch travels as wParam and the speed as lParam.
  component_->SendToDialog(TDM_SET_PROGRESS_BAR_MARQUEE, qintptr(marquee_), qlonglong(marqueSpeed_));
}

void TVQTaskProgressBar::ApplyState() {
  sendMarquee();
  sendRange();
  component_->SendToDialog(TDM_SET_PROGRESS_BAR_POS, position_);
  // The state is sent one above its enum value: tdpsNormal as 1, tdpsError as 2, tdsPaused as 3.
  component_->SendToDialog(TDM_SET_PROGRESS_BAR_STATE, qintptr(state_) + 1);
}

void TVQTaskProgressBar::Assign(const TVQTaskProgressBar& other) {
  // Uses the setters, so a shown dialog receives each change, and unchanged values send nothing.
  SetMin(other.min_);
  SetMax(other.max_);
  SetPosition(other.position_);
  SetState(other.state_);
  SetMarquee(other.marquee_);
  SetMarqueSpeed(other.marqueSpeed_);
}

void TVQTaskProgressBar::SetMin(int value) {
  if (value == min_) return;
  min_ = value;
  sendRange();
}

void TVQTaskProgressBar::SetMax(int value) {
  if (value == max_) return;
  max_ = value;
  sendRange();
}

void TVQTaskProgressBar::SetPosition(int value) {
  if (value == position_) return;
  position_ = value;
  component_->SendToDialog(TDM_SET_PROGRESS_BAR_POS, value);
}

void TVQTaskProgressBar::SetState(TLMDTaskDlgProgressState state) {
  if (state == state_) return;
  state_ = state;
  component_->SendToDialog(TDM_SET_PROGRESS_BAR_STATE, qintptr(state) + 1);
}

void TVQTaskProgressBar::SetMarquee(bool marquee) {
  if (marquee == marquee_) return;
  marquee_ = marquee;
  sendMarquee();
}

void TVQTaskProgressBar::SetMarqueSpeed(int speed) {
  if (speed == marqueSpeed_) return;
  marqueSpeed_ = speed;
  sendMarquee();
}

// --- TVQTaskDialog ---

TVQTaskDialog::TVQTaskDialog(QObject* owner)
    : QObject(owner), progressBar_(this), radioButtons_(this), buttons_(this) {
  // The record carries the static callback and this component; DialogCallback casts the data back
  // to reach it.
  config_.callback = &TVQTaskDialog::DialogCallback;
  config_.callbackData = this;
  SetFlags({tdfEnableHyperlinks, tdfExpandFooterArea, tdfNoDefaultRadioButton});
  SetCommonButtons({tdcbOk});
}

TVQTaskDialog::~TVQTaskDialog() = default;

// qobject_cast gives null for a non-widget owner, so the dialog then runs without a parent.
bool TVQTaskDialog::Execute() { return ExecuteWithParent(qobject_cast<QWidget*>(parent())); }

bool TVQTaskDialog::ExecuteWithParent(QWidget* parent) {
  config_.parent = parent;
  // Both button lists are rebuilt on each run from the collections, which hold only identifier and
  // caption, so added or deleted items take effect.
  config_.buttons.clear();
  for (int i = 0; i < buttons_.Count(); ++i)
    config_.buttons.push_back({buttons_.Items(i)->ButtonId, buttons_.Items(i)->Caption});
  config_.radioButtons.clear();
  for (int i = 0; i < radioButtons_.Count(); ++i)
    config_.radioButtons.push_back({radioButtons_.Items(i)->ButtonId, radioButtons_.Items(i)->Caption});
  config_.flags = flags_.Bits();
  // Blocks until the dialog closes; the results land in the members through the pointers.
  const qint32 result = VQTaskDialogIndirect(config_, &buttonResult_, &radioButtonResult_, &verificationChecked_);
  // Cleared after the run, so later setters only update the record.
  window_ = nullptr;
  // A run closed with Cancel gives false even when the call succeeded.
  return result == S_OK && buttonResult_ != 2;
}

qintptr TVQTaskDialog::SendToDialog(int message, qintptr wParam, const QVariant& lParam) {
  if (window_.isNull()) return -1;
  return SendWindowMessage(window_.data(), message, wParam, lParam);
}

void TVQTaskDialog::Assign(const TVQTaskDialog& other) {
  SetMainInstruction(other.mainInstruction_);
  SetContent(other.content_);
  progressBar_.Assign(other.progressBar_);
  radioButtons_.Assign(other.radioButtons_);
  buttons_.Assign(other.buttons_);
  SetVerificationText(other.verificationText_);
  SetCollapsedControlText(other.collapsedControlText_);
  SetExpandedControlText(other.expandedControlText_);
  // Flags are copied before the icons because the icon setters check the Hicon flags.
  SetFlags(other.flags_);
  SetCommonButtons(other.commonButtons_);
  SetTitle(other.title_);
  SetExpandedInformation(other.expandedInformation_);
  SetFooterText(other.footerText_);
  SetMainIcon(other.mainIcon_);
  SetCustomMainIcon(other.customMainIcon_);
  SetFooterIcon(other.footerIcon_);
  SetCustomFooterIcon(other.customFooterIcon_);
  SetWidth(other.Width());
}

// The title goes only into the record; a shown dialog is not told.
void TVQTaskDialog::SetTitle(const QString& value) { title_ = config_.windowTitle = value; }

void TVQTaskDialog::setElementText(QString& field, QString& recordField, const QString& value, int element) {
  // The change is measured before assigning; field and record are always set, but the message goes
  // only for new text.
  const bool changed = value != field;
  field = recordField = value;
  if (changed) SendToDialog(TDM_SET_ELEMENT_TEXT, element, value);
}

void TVQTaskDialog::SetMainInstruction(const QString& value) {
  setElementText(mainInstruction_, config_.mainInstruction, value, TDE_MAIN_INSTRUCTION);
}

void TVQTaskDialog::SetContent(const QString& value) { setElementText(content_, config_.content, value, TDE_CONTENT); }

void TVQTaskDialog::SetVerificationText(const QString& value) { verificationText_ = config_.verificationText = value; }

void TVQTaskDialog::SetExpandedInformation(const QString& value) {
  setElementText(expandedInformation_, config_.expandedInformation, value, TDE_EXPANDED_INFORMATION);
}

void TVQTaskDialog::SetExpandedControlText(const QString& value) {
  expandedControlText_ = config_.expandedControlText = value;
}

void TVQTaskDialog::SetCollapsedControlText(const QString& value) {
  collapsedControlText_ = config_.collapsedControlText = value;
}

void TVQTaskDialog::SetFooterText(const QString& value) { setElementText(footerText_, config_.footer, value, TDE_FOOTER); }

void TVQTaskDialog::SetMainIcon(TLMDTaskDlgIcon icon) {
  // Skipped while the custom main icon flag is set. The record gets the enum value plus 100, e.g.
  // tdiWarning 1 becomes 101; wParam 0 selects the main icon.
  if (icon == mainIcon_ || flags_.Contains(tdfUseHiconMain)) return;
  mainIcon_ = icon;
  config_.mainIcon = int(icon) + 100;
  SendToDialog(TDM_UPDATE_ICON, 0, config_.mainIcon);
}

void TVQTaskDialog::SetFooterIcon(TLMDTaskDlgIcon icon) {
  if (icon == footerIcon_ || flags_.Contains(tdfUseHiconFooter)) return;
  footerIcon_ = icon;
  config_.footerIcon = int(icon) + 100;
  // wParam 1 selects the footer icon.
  SendToDialog(TDM_UPDATE_ICON, 1, config_.footerIcon);
}

void TVQTaskDialog::SetCustomMainIcon(const QIcon& icon) {
  customMainIcon_ = icon;
  // The icon is always kept, but reaches the record and the dialog only when the matching flag is
  // set; SetFlags does not copy it in later.
  if (!flags_.Contains(tdfUseHiconMain)) return;
  config_.mainIconHandle = icon;
  SendToDialog(TDM_UPDATE_ICON, 0, QVariant::fromValue(icon));
}

void TVQTaskDialog::SetCustomFooterIcon(const QIcon& icon) {
  customFooterIcon_ = icon;
  if (!flags_.Contains(tdfUseHiconFooter)) return;
  config_.footerIconHandle = icon;
  SendToDialog(TDM_UPDATE_ICON, 1, QVariant::fromValue(icon));
}

void TVQTaskDialog::SetFlags(TLMDTaskDialogFlags flags) {
  // Updates the set and the record's bit word; a shown dialog is not told.
  flags_ = flags;
  config_.flags = flags.Bits();
}

void TVQTaskDialog::SetCommonButtons(TLMDTaskDialogCommonButtons buttons) {
  commonButtons_ = buttons;
  config_.commonButtons = buttons.Bits();
}

qint32 TVQTaskDialog::DialogCallback(QObject* window, int notification, qintptr wParam, const QVariant& lParam,
                                     void* data) {
  // Without component data the callback fails with E_FAIL.
  if (data == nullptr) return E_FAIL;
  auto* component = static_cast<TVQTaskDialog*>(data);
  // Every notification refreshes window_, so SendToDialog works from the first one onward.
  component->window_ = window;
  switch (notification) {
    case TDN_CREATED: component->DoCreated(); break;
    case TDN_NAVIGATED: component->DoNavigated(); break;
    // Only this notification answers non-zero; 1 keeps the dialog open.
    case TDN_BUTTON_CLICKED: return component->DoButtonClicked(int(wParam)) ? 1 : 0;
    case TDN_HYPERLINK_CLICKED: component->DoHyperlinkClicked(lParam.toString()); break;
    case TDN_TIMER: component->DoTimer(quint32(wParam)); break;
    case TDN_DESTROYED: component->DoDestroyed(); break;
    case TDN_RADIO_BUTTON_CLICKED: component->DoRadioButtonClicked(int(wParam)); break;
    case TDN_DIALOG_CONSTRUCTED: component->DoDialogConstructed(); break;
    case TDN_VERIFICATION_CLICKED: component->DoVerificationClicked(wParam == 1); break;
    case TDN_HELP: component->DoHelp(); break;
    case TDN_EXPANDO_BUTTON_CLICKED: component->DoExpandoButtonClicked(wParam != 0); break;
    default: break;
  }
  return 0;
}

void TVQTaskDialog::applyControlStates() {
  // The progress bar state is sent only when one of the two progress flags is set.
  if (flags_.Contains(tdfShowProgressBar) || flags_.Contains(tdfShowMarqueeProgressBar)) progressBar_.ApplyState();
  for (int i = 0; i < buttons_.Count(); ++i) buttons_.Items(i)->ApplyState();
  for (int i = 0; i < radioButtons_.Count(); ++i) radioButtons_.Items(i)->ApplyState();
}

bool TVQTaskDialog::DoButtonClicked(int id) {
  // The common buttons a clicked identifier of 5 or less stands for.
  static const std::pair<int, TLMDTaskDialogCommonButton> commonIds[] = {
      {1, tdcbOk}, {2, tdcbCancel}, {3, tdcbClose}, {4, tdcbRetry}};
  // Identifiers 1 to 4 go to OnCommonButtonClick when that common button is in CommonButtons, e.g.
  // 2 with tdcbCancel present; others fall through to the custom buttons, numbered from 200.
  if (id <= 5)
    for (const auto& [commonId, button] : commonIds)
      if (commonId == id && commonButtons_.Contains(button)) return DoCommonButtonClick(button);
  for (int i = 0; i < buttons_.Count(); ++i)
    if (buttons_.Items(i)->ButtonId == id) {
      bool noClose = false;
      buttons_.Items(i)->DoClick(noClose);
      return noClose;
    }
  // An identifier matching no custom button lets the dialog close.
  return false;
}

bool TVQTaskDialog::DoCommonButtonClick(TLMDTaskDialogCommonButton button) {
  bool noClose = false;
  if (OnCommonButtonClick) OnCommonButtonClick(this, button, noClose);
  return noClose;
}

void TVQTaskDialog::DoCreated() {
  // States are applied before OnCreated, so the handler sees a dialog that already matches the
  // properties.
  applyControlStates();
  if (OnCreated) OnCreated(this);
}

void TVQTaskDialog::DoRadioButtonClicked(int id) {
  // Every radio item with this identifier is clicked, not only the first.
  for (int i = 0; i < radioButtons_.Count(); ++i)
    if (radioButtons_.Items(i)->ButtonId == id) radioButtons_.Items(i)->DoClick();
}

void TVQTaskDialog::DoHyperlinkClicked(const QString& link) {
  // Like the other Do methods below, it raises its event only when a handler is assigned;
  // subclasses can override it.
  if (OnHyperlink) OnHyperlink(this, link);
}

void TVQTaskDialog::DoNavigated() {
  if (OnNavigated) OnNavigated(this);
}

void TVQTaskDialog::DoTimer(quint32 tickCount) {
  if (OnTimer) OnTimer(this, tickCount);
}

void TVQTaskDialog::DoDestroyed() {
  if (OnDestroyed) OnDestroyed(this);
}

void TVQTaskDialog::DoDialogConstructed() {
  if (OnDialogConstructed) OnDialogConstructed(this);
}

void TVQTaskDialog::DoVerificationClicked(bool checked) {
  if (OnVerificationClicked) OnVerificationClicked(this, checked);
}

void TVQTaskDialog::DoHelp() {
  if (OnHelp) OnHelp(this);
}

void TVQTaskDialog::DoExpandoButtonClicked(bool expanded) {
  if (OnExpandoButtonClicked) OnExpandoButtonClicked(this, expanded);
}
