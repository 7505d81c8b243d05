#pragma once
// The base of every form of the system, and the process-wide form state: the application object,
// its main form and title, and the list of forms inside ShowModal.
//
// Every form is a dialog (the main window too). A form gets the user-interface font, scales by the
// screen's pixels per inch, shows its caption without a debugging prefix, and minimises the whole
// application when it is minimised while modal. Forms translate themselves: their constructors
// call TranslateForm.

#include <QDialog>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class TVQForm : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
  Q_PROPERTY(bool Scaled READ Scaled WRITE SetScaled)

 public:
  explicit TVQForm(QWidget* owner = nullptr);
  ~TVQForm() override;

  // The caption; one that begins with "DEBUG - " is given without these 8 characters.
  QString GetCaption() const;
  virtual void SetCaption(const QString& caption);
  // True while the form is inside ShowModal.
  bool IsModal() const { return modal_; }
  // The value scaled from 96 pixels per inch to the screen's.
  int ScaleValue(int value) const;
  void ScaleRect(const QRect& rect, QRect& scaled) const;
  // The first call scales the size of a resizable form; later calls do nothing.
  void ScaleSizeOnce();
  // Runs the form modally and gives its modal result; while it runs the form is in the modal-form
  // list. When the form minimised the application meanwhile, the application is restored.
  virtual int ShowModal();
  // True in progress forms.
  virtual bool IsProgressForm() const { return false; }

  bool Scaled() const { return scaled_; }
  void SetScaled(bool scaled) { scaled_ = scaled; }
  bool MinimizedApplication() const { return minimizedApplication_; }

 protected:
  // Runs once, after the form is constructed and before it is first shown: a Scaled form scales
  // its minimum size.
  virtual void DoCreate();
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool scaled_ = true;
  bool sizeScaled_ = false;
  bool created_ = false;
  bool modal_ = false;
  bool minimizedApplication_ = false;
};

// Watches the application's main form: when it is minimised the current application title is
// kept, and when it is restored that title comes back (a long operation may have shown its
// progress in the title meanwhile).
class TAppEventsHandler : public QObject {
  Q_OBJECT
 public:
  explicit TAppEventsHandler(QObject* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void DoMinimize();
  void DoRestore();
};

// The application object recorded at start-up; raises Exception "MainApplicationHandle not set"
// before.
QObject* MainApplicationHandle();

// Whether the main form is minimised.
bool IsApplicationMinimized();
// Minimises and restores the application (its main form).
void MinimizeApplication();
void RestoreApplication();

// The application's title, as window lists show it next to the window titles.
void SetApplicationTitle(const QString& title);
QString GetApplicationTitle();
// Sets the application title only while the application is minimised.
void SetApplicationTitleIfMinimized(const QString& title);
// The title the application shows again when it is restored.
QString SavedApplicationTitle();

// The forms inside ShowModal, in order of entry.
const QList<TVQForm*>& ModalForms();

// Called before the application object exists: without a display to show windows on (and no
// platform chosen), windows are drawn off screen, so that a program without windows to show --
// the unattended installation -- runs on a machine without a desktop. True when windows can be
// seen.
bool UseOffscreenPlatformWithoutDisplay();

// Start-up step of this unit: records the application object and creates the application-events
// handler. The shut-down step removes them again.
void InitializeVQForms();
void FinalizeVQForms();
