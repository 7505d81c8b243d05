#pragma once
// The base of the catalogue's configured dialogs, of the installer's main window and of its
// wizard pages.
//
// A configured form finds the configuration object, the database object and the language-library
// manager through the chain of its owners: the first owner up the chain that is a TOrlForm is
// asked, and the installer's main window answers with its own objects. The owner is given
// explicitly and is not the widget parent: a wizard page lends its main panel to the main
// window's page host, but stays owned by the main window. Status texts and the busy animation
// travel up the same chain to the form that can show them.
//
// The form also gives its controls a fixed look (system colours turned into their values when the
// form is first shown), offers the catalogue's cursors and a background mode for long imports and
// exports, during which the application is minimised and shows its progress in its title.

#include "foundation/ui/VQDllPanel.h"

#include <QCursor>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class TOrlConfig;
// The database layer's database object; a form hands it on and never calls it.
class TOrlDbs;
// The catalogue's per-user settings object; likewise only handed on.
class TOrlUserSettings;
class TVQLPluginManager;
class TOrlForm;

using TOrlFormNotifyEvent = std::function<void(TOrlForm* form, int value)>;

// The catalogue's cursors in the screen's cursor list.
inline constexpr int crRelatedInfo = 5;
inline constexpr int crClosedHand = 6;
inline constexpr int crOpenHand = 7;

// The cursor of that number in the screen's cursor list; the arrow for a number without one.
QCursor ScreenCursor(int number);
// Puts the catalogue's cursors into the screen's cursor list the first time; later calls do
// nothing. They are the desktop's own pointing-hand, closed-hand and open-hand cursors, so they
// follow the user's cursor theme.
void LoadOrlFormCursors();
// Takes the catalogue's cursors out of the list again and forgets a title saved by
// ShowProgressInTitle.
void FreeOrlFormCursors();

// SavedPriorityClass while the form is not in background mode.
inline constexpr int kNoSavedPriorityClass = -1000;
// The normal priority class, the class the process keeps.
inline constexpr int kNormalPriorityClass = 32;

class TOrlForm : public TVQFormWithDLLSupport {
  Q_OBJECT
 public:
  // The owner may be any object or none; a widget owner also becomes the form's parent window.
  explicit TOrlForm(QObject* owner);
  ~TOrlForm() override;

  QObject* Owner() const { return owner_; }
  // The first owner up the chain that is a TOrlForm; nullptr when there is none. Up from an owner
  // that is no TOrlForm the chain goes on with that object's parent.
  TOrlForm* OwningForm() const;
  // Scales the form's size once, orders its tab stops by position and translates it.
  void InitForm();

  bool WizardActive() const { return wizardActive_; }
  virtual void SetWizardActive(bool active) { wizardActive_ = active; }
  // Shows the text in a panel of the form's status bar; without a status bar the owner shows it,
  // when it is a TOrlForm. panelIndex -1 lets the form choose (StatusPanelIndex, else the first
  // panel without a control).
  virtual void ShowStatusText(const QString& text, bool isHtml, int panelIndex);
  // Calls NotifyEvent with the form and the value, when one is set.
  virtual void DoNotify(int value);

  // The owner-chain lookups: the form's own object when it has one, else the answer of the first
  // owning TOrlForm. Without an answer they raise an Exception with the lookup's message.
  virtual TOrlConfig* GetConfig();
  virtual TOrlConfig* GetOwnerConfig();
  virtual TOrlConfig* GetSecondConfig();
  virtual TOrlDbs* GetDbs();
  virtual TOrlDbs* GetOwnerDbs();
  virtual TOrlDbs* GetSecondDbs();
  virtual TOrlDbs* GetThirdDbs();
  virtual TOrlUserSettings* GetUserSettings();
  virtual TVQLPluginManager* GetLanguagePlugins();
  // The first owning TOrlForm's answer; false when there is none.
  virtual bool GetOwnerFlag();
  // True when the form has a second database object of its own, else the first owning
  // TOrlForm's answer; false when there is none.
  virtual bool HasSecondDbs();

  // Moves the form's main panel into the host, or takes it back for nullptr; forms that lend a
  // panel do it.
  virtual void ShowInHost(QWidget* /*host*/) {}
  virtual QPoint GetExtraSize() { return {0, 0}; }
  // Forms that translate themselves beyond TranslateForm do it here.
  virtual void TranslateTexts() {}
  // Forms that arrange their controls themselves do it here.
  virtual void LayoutPage() {}
  // The viewer language of the configuration found through the owner chain.
  virtual QString GetViewerLanguage();
  // The first owning TOrlForm's language; when that is empty or there is none, the
  // configuration's.
  virtual QString GetDatabaseLanguage();
  virtual QString GetDokuLanguage();
  // Shows and runs, or hides and stops, the form's first busy bar; without one the owner does,
  // when it is a TOrlForm.
  virtual void SetBusyAnimation(bool busy);
  // Passes the values to the owner when it is a TOrlForm, else to the owner's owner when that is
  // one; the form that acts on them overrides this.
  virtual void ForwardToOwner(int first, int second);

  // Background mode of a long operation: the form (or, when it cannot be minimised, the
  // application) is minimised while the operation runs and restored afterwards. The process
  // priority is never changed: a lower priority could not be raised again by an ordinary user.
  void EnterBackgroundMode(int priority);
  void ApplyBackgroundPriority();
  // Does nothing unless the form is in background mode.
  void LeaveBackgroundMode();
  bool IsApplicationMinimized() const;
  // While the application is minimised its title shows the text; the title shown before is kept
  // by the first such call and put back by the first call after the application is restored.
  void ShowProgressInTitle(const QString& text);

  int SavedPriorityClass() const { return savedPriorityClass_; }
  int BackgroundPriority() const { return backgroundPriority_; }
  int StatusPanelIndex = -1;
  TOrlFormNotifyEvent NotifyEvent;

 protected:
  // Gives the controls their fixed look, once, before the form is first shown.
  void DoCreate() override;

  // The form's own answers to the lookups; none by default.
  TOrlConfig* ConfigRef = nullptr;
  TOrlConfig* SecondConfigRef = nullptr;
  TOrlDbs* DbsRef = nullptr;
  TOrlDbs* SecondDbsRef = nullptr;
  TOrlDbs* ThirdDbsRef = nullptr;
  TOrlUserSettings* UserSettingsRef = nullptr;

 private:
  void styleControls();

  QPointer<QObject> owner_;
  int savedPriorityClass_ = kNoSavedPriorityClass;
  int backgroundPriority_ = kNormalPriorityClass;
  bool wizardActive_ = true;
};

// The components a form owns, in the order they were made: every object below it, except what
// belongs to a window of its own below it (a dialog the form made owns its own controls).
QList<QObject*> OwnedComponents(const QWidget* form);

class TOrlMainSnapForm : public TOrlForm {
  Q_OBJECT
 public:
  using TOrlForm::TOrlForm;
};

// A form that writes its settings into the configuration as one batch.
class TVeldraDataForm : public TOrlMainSnapForm {
  Q_OBJECT
 public:
  using TOrlMainSnapForm::TOrlMainSnapForm;

  virtual bool CanSave() { return true; }
  // False, and nothing written, when CanSave is false. Otherwise SaveData inside one batch of
  // the configuration, which is closed also when SaveData fails; true.
  virtual bool Save();
  // Descendants write their settings here.
  virtual void SaveData() {}
  // Descendants write here what must follow their saved settings (Save does not call it).
  virtual void AfterSave() {}
};

// A page of options, in a dialog or inside the database wizard.
class TVeldraOptForm : public TVeldraDataForm {
  Q_OBJECT
 public:
  using TVeldraDataForm::TVeldraDataForm;

  bool WizardMode() const { return wizardMode_; }
  const QString& InfoText() const { return infoText_; }
  bool Modified() const { return modified_; }

  // Keeps the value and passes it on to the owner when that is an option page too.
  virtual void SetModified(bool modified);
  virtual void SetInfoText(const QString& text) { infoText_ = text; }
  virtual void SetWizardMode(bool wizardMode) { wizardMode_ = wizardMode; }
  virtual bool IsValid() { return true; }
  // Pages fill their controls here.
  virtual void LoadData() {}
  // Tells the owner, when it is an option page too.
  virtual void NotifyOwner();
  virtual void ClearMessages(QStringList& messages) { messages.clear(); }
  // Pages check their values here, clear valid and add their messages when one is wrong.
  virtual void Validate(bool& /*valid*/, QStringList& /*messages*/) {}
  virtual void CheckSaved(bool& /*saved*/) {}
  virtual void MarkSaved() {}

 private:
  bool wizardMode_ = false;
  QString infoText_;
  bool modified_ = false;
};

class TVeldraWizardOptForm : public TVeldraOptForm {
  Q_OBJECT
 public:
  using TVeldraOptForm::TVeldraOptForm;

  // Called when the database type chosen inside the wizard changes.
  virtual void SelectionChanged() {}
};
