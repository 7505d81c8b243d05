/*
 * Implements the owner-chain base form and its option-page descendants. Lookups of configuration,
 * databases and settings go through lookUp. It returns the form's own pointer, or else calls the
 * same virtual getter on OwningForm, so the walk repeats at every level until some form answers or
 * an Exception is raised. Status text, busy animation and forwarded values climb through owner_
 * directly instead. Cursors and the saved application title are process-wide state in a
 * function-local static. In background mode, savedPriorityClass_ acts as the flag that pairs
 * EnterBackgroundMode with LeaveBackgroundMode.
 */
#include "config/forms/OrlForms.h"

#include "config/forms/ElStatusBar.h"
#include "config/store/OrlConfig.h"
#include "foundation/base/SysUtils.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/PublishedProperties.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQProgress.h"
#include "foundation/ui/_4Theming.h"
#include "foundation/ui/_4forms.h"

#include <QApplication>
#include <QMap>

namespace {

// Process-wide state of the configured forms: the screen's cursor list and the title kept while
// the application shows a progress in it. Touched on the user-interface thread only.
struct OrlFormsState {
  QMap<int, QCursor> cursors;
  bool cursorsLoaded = false;
  QString savedApplicationTitle;
  bool titleSaved = false;
};

// A function-local static, built on first use, so the shared state exists before any form's
// constructor loads the cursors.
OrlFormsState& state() {
  static OrlFormsState s;
  return s;
}

// A published "Color" that holds a system colour is given the colour's value, so that the
// control keeps its look whatever palette it is shown with later.
void ConvertColorProperty(QObject* component) {
  const int color = GetOrdPropByName(component, QStringLiteral("Color"));
  // -1 is what a component without the property reads as; it is no system colour.
  if (color >= 0 || color == -1) return;
  SetOrdPropByName(component, QStringLiteral("Color"), ColorToRGB(color));
}

template <class T>
T* firstOwned(const QWidget* form) {
  // The match is the first in OwnedComponents order, that is, the first made.
  for (QObject* component : OwnedComponents(form))
    if (auto* found = qobject_cast<T*>(component)) return found;
  return nullptr;
}

void collectOwned(const QObject* parent, QList<QObject*>& owned) {
  for (QObject* child : parent->children()) {
    owned.append(child);
    const auto* widget = qobject_cast<const QWidget*>(child);
    // A child window is itself listed, but the walk does not descend into it. A dialog made by the
    // form appears in the list; its controls do not.
    if (widget == nullptr || !widget->isWindow()) collectOwned(child, owned);
  }
}

const char16_t* const kNoConfig = u"Kann kein gültiges OrlConfig-Object ermitteln";
const char16_t* const kNoDbs = u"Kann kein gültiges OrlDbs-Object ermitteln";
const char16_t* const kNoLanguagePlugins = u"Kann kein gültiges OrlVQL -Object ermitteln";
const char16_t* const kNoUserSettings = u"Kein gueltiges OrlUserSettings-Objekt";

// The form's own object, else the first owning TOrlForm's answer; none raises the message.
template <class T>
T* lookUp(const TOrlForm& form, T* own, T* (TOrlForm::*ask)(), const char16_t* message) {
  // A form's own pointer wins even when an owner would answer differently.
  if (own != nullptr) return own;
  if (TOrlForm* owner = form.OwningForm())
    if (T* found = (owner->*ask)()) return found;
  throw Exception(QString::fromUtf16(message));
}

}  // namespace

// Numbers never loaded, including after FreeOrlFormCursors, give the arrow.
QCursor ScreenCursor(int number) { return state().cursors.value(number, QCursor(Qt::ArrowCursor)); }

void LoadOrlFormCursors() {
  OrlFormsState& s = state();
  if (s.cursorsLoaded) return;
  s.cursors.insert(crRelatedInfo, QCursor(Qt::PointingHandCursor));
  s.cursors.insert(crClosedHand, QCursor(Qt::ClosedHandCursor));
  s.cursors.insert(crOpenHand, QCursor(Qt::OpenHandCursor));
  s.cursorsLoaded = true;
}

void FreeOrlFormCursors() {
  OrlFormsState& s = state();
  // Only the three catalogue cursors are removed, so any other entries in the map stay.
  for (const int number : {crRelatedInfo, crClosedHand, crOpenHand}) s.cursors.remove(number);
  s.cursorsLoaded = false;
  s.savedApplicationTitle.clear();
  s.titleSaved = false;
}

QList<QObject*> OwnedComponents(const QWidget* form) {
  QList<QObject*> owned;
  if (form != nullptr) collectOwned(form, owned);
  return owned;
}

// --- TOrlForm ---

TOrlForm::TOrlForm(QObject* owner) : TVQFormWithDLLSupport(qobject_cast<QWidget*>(owner)), owner_(owner) {
  // Every form construction calls this, but only the first call fills the list.
  LoadOrlFormCursors();
}

TOrlForm::~TOrlForm() = default;

TOrlForm* TOrlForm::OwningForm() const {
  // The walk starts at the owner, not at the widget parent. A non-form owner is skipped by going
  // on to its parent.
  for (QObject* owner = owner_.data(); owner != nullptr; owner = owner->parent())
    if (auto* form = qobject_cast<TOrlForm*>(owner)) return form;
  return nullptr;
}

void TOrlForm::InitForm() {
  ScaleSizeOnce();
  SetTabOrderByPosition(this);
  TranslateForm(this);
}

void TOrlForm::DoCreate() {
  TVQFormWithDLLSupport::DoCreate();
  styleControls();
}

void TOrlForm::styleControls() {
  ConvertColorProperty(this);
  // The pack controls' own styling rules (menus, trees, grids, edit menus) have nothing to act on:
  // the toolkit's controls draw those parts themselves.
  for (QObject* component : OwnedComponents(this)) ConvertColorProperty(component);
}

void TOrlForm::ShowStatusText(const QString& text, bool isHtml, int panelIndex) {
  if (auto* bar = firstOwned<TElStatusBar>(this)) {
    TElStatusPanel* panel = nullptr;
    // A valid explicit index wins. An out-of-range index, including -1, falls back to
    // StatusPanelIndex, or otherwise to the first panel without an embedded control. For example,
    // index 5 on a three-panel bar with StatusPanelIndex -1 picks the first control-free panel.
    if (panelIndex >= 0 && panelIndex < bar->PanelCount()) {
      panel = bar->Panel(panelIndex);
    } else if (StatusPanelIndex >= 0) {
      // An out-of-range StatusPanelIndex selects no panel, and the text is dropped.
      if (StatusPanelIndex < bar->PanelCount()) panel = bar->Panel(StatusPanelIndex);
    } else {
      for (int i = 0; i < bar->PanelCount() && panel == nullptr; ++i)
        if (bar->Panel(i)->Control() == nullptr) panel = bar->Panel(i);
    }
    if (panel != nullptr) {
      panel->SetIsHTML(isHtml);
      panel->SetText(text);
    }
    // A form with a status bar never passes the text on, even when no panel was found.
    return;
  }
  // Only a direct owner that is a TOrlForm gets the text; unlike OwningForm, this does not climb
  // through non-form owners.
  if (auto* owner = qobject_cast<TOrlForm*>(owner_.data())) owner->ShowStatusText(text, isHtml, panelIndex);
}

void TOrlForm::DoNotify(int value) {
  if (NotifyEvent) NotifyEvent(this, value);
}

TOrlConfig* TOrlForm::GetConfig() { return lookUp(*this, ConfigRef, &TOrlForm::GetConfig, kNoConfig); }

TOrlConfig* TOrlForm::GetOwnerConfig() {
  // Passing nullptr as the form's own object skips it, so the answer always comes from the owner
  // chain.
  return lookUp<TOrlConfig>(*this, nullptr, &TOrlForm::GetOwnerConfig, kNoConfig);
}

TOrlConfig* TOrlForm::GetSecondConfig() {
  return lookUp(*this, SecondConfigRef, &TOrlForm::GetSecondConfig, kNoConfig);
}

TOrlDbs* TOrlForm::GetDbs() { return lookUp(*this, DbsRef, &TOrlForm::GetDbs, kNoDbs); }

TOrlDbs* TOrlForm::GetOwnerDbs() { return lookUp<TOrlDbs>(*this, nullptr, &TOrlForm::GetOwnerDbs, kNoDbs); }

TOrlDbs* TOrlForm::GetSecondDbs() { return lookUp(*this, SecondDbsRef, &TOrlForm::GetSecondDbs, kNoDbs); }

TOrlDbs* TOrlForm::GetThirdDbs() { return lookUp(*this, ThirdDbsRef, &TOrlForm::GetThirdDbs, kNoDbs); }

TOrlUserSettings* TOrlForm::GetUserSettings() {
  return lookUp(*this, UserSettingsRef, &TOrlForm::GetUserSettings, kNoUserSettings);
}

TVQLPluginManager* TOrlForm::GetLanguagePlugins() {
  return lookUp<TVQLPluginManager>(*this, nullptr, &TOrlForm::GetLanguagePlugins, kNoLanguagePlugins);
}

bool TOrlForm::GetOwnerFlag() {
  TOrlForm* owner = OwningForm();
  // The base answer is false. Only an override somewhere up the chain can yield true.
  return owner != nullptr && owner->GetOwnerFlag();
}

bool TOrlForm::HasSecondDbs() {
  if (SecondDbsRef != nullptr) return true;
  TOrlForm* owner = OwningForm();
  return owner != nullptr && owner->HasSecondDbs();
}

QString TOrlForm::GetViewerLanguage() { return GetConfig()->GetViewerLanguage(); }

QString TOrlForm::GetDatabaseLanguage() {
  TOrlForm* owner = OwningForm();
  const QString language = owner != nullptr ? owner->GetDatabaseLanguage() : QString();
  // An owner's non-empty language overrides this form's configuration, so the top-most form that
  // has one decides.
  return language.isEmpty() ? GetConfig()->GetDatabaseLanguage() : language;
}

QString TOrlForm::GetDokuLanguage() {
  TOrlForm* owner = OwningForm();
  const QString language = owner != nullptr ? owner->GetDokuLanguage() : QString();
  return language.isEmpty() ? GetConfig()->GetDokuLanguage() : language;
}

void TOrlForm::SetBusyAnimation(bool busy) {
  if (auto* progress = firstOwned<TVQBiAutoProgress>(this)) {
    progress->setVisible(busy);
    progress->SetEnableAnimation(busy);
    return;
  }
  // The same hand-over rule as ShowStatusText: only a direct TOrlForm owner takes over.
  if (auto* owner = qobject_cast<TOrlForm*>(owner_.data())) owner->SetBusyAnimation(busy);
}

void TOrlForm::ForwardToOwner(int first, int second) {
  QObject* owner = owner_.data();
  if (owner == nullptr) return;
  if (auto* form = qobject_cast<TOrlForm*>(owner)) {
    form->ForwardToOwner(first, second);
    return;
  }
  // A non-form owner is passed over for its parent, one step only. If that parent is not a
  // TOrlForm either, the values are dropped.
  if (auto* form = qobject_cast<TOrlForm*>(owner->parent())) form->ForwardToOwner(first, second);
}

void TOrlForm::EnterBackgroundMode(int priority) {
  // Setting the saved class away from kNoSavedPriorityClass is what marks the form as being in
  // background mode. The priority is only stored.
  savedPriorityClass_ = kNormalPriorityClass;
  backgroundPriority_ = priority;
  ApplyBackgroundPriority();
}

void TOrlForm::ApplyBackgroundPriority() {
  if (!isVisible()) return;
  // A form that offers a minimise button is minimised itself; otherwise the whole application is.
  if (windowFlags().testFlag(Qt::WindowMinimizeButtonHint)) setWindowState(windowState() | Qt::WindowMinimized);
  else MinimizeApplication();
}

void TOrlForm::LeaveBackgroundMode() {
  if (savedPriorityClass_ == kNoSavedPriorityClass) return;
  // When nothing of the application is active, every form is restored first and this one is
  // brought forward before the application is restored.
  if (QApplication::activeWindow() == nullptr) {
    RestoreAllForms();
    activateWindow();
    raise();
  }
  RestoreApplication();
  if (QWidget* mainForm = ApplicationMainForm()) {
    mainForm->raise();
    mainForm->activateWindow();
  }
  // Clearing the mark makes a second LeaveBackgroundMode call do nothing.
  savedPriorityClass_ = kNoSavedPriorityClass;
}

bool TOrlForm::IsApplicationMinimized() const { return ::IsApplicationMinimized(); }

void TOrlForm::ShowProgressInTitle(const QString& text) {
  OrlFormsState& s = state();
  if (IsApplicationMinimized()) {
    // Only the first call while minimised keeps the title, so progress texts never overwrite the
    // saved original.
    if (!s.titleSaved) {
      s.savedApplicationTitle = GetApplicationTitle();
      s.titleSaved = true;
    }
    SetApplicationTitle(text);
  } else if (s.titleSaved) {
    SetApplicationTitle(s.savedApplicationTitle);
    s.titleSaved = false;
  }
}

// --- TVeldraDataForm ---

bool TVeldraDataForm::Save() {
  if (!CanSave()) return false;
  // GetConfig raises before the batch opens when no configuration is found, so no batch is left
  // open.
  TOrlConfig* config = GetConfig();
  config->BeginCache();
  try {
    SaveData();
  } catch (...) {
    // The batch is closed and written whatever SaveData managed to change.
    config->EndCache();
    throw;
  }
  config->EndCache();
  return true;
}

// --- TVeldraOptForm ---

void TVeldraOptForm::SetModified(bool modified) {
  modified_ = modified;
  // The flag climbs through consecutive option-page owners and stops at the first owner that is
  // not one.
  if (auto* owner = qobject_cast<TVeldraOptForm*>(Owner())) owner->SetModified(modified);
}

void TVeldraOptForm::NotifyOwner() {
  // Each option page up the chain forwards again; the top-most page, which has no option-page
  // owner, stops the chain unless it overrides this.
  if (auto* owner = qobject_cast<TVeldraOptForm*>(Owner())) owner->NotifyOwner();
}
