#pragma once
// The test window: a small form with a few translated controls of every kind translation
// handles, shown in any installed language. It demonstrates the road from a German key text
// through the language libraries to the screen.

#include "foundation/ui/VQDllPanel.h"

#include <QImage>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TTestWindowForm : public TVQFormWithDLLSupport {
  Q_OBJECT
 public:
  explicit TTestWindowForm(QWidget* owner = nullptr);

  // Translates the form again into the current language and shows that language's name.
  void Retranslate();
  // The form drawn as it is shown.
  QImage Render();

  QLabel* Welcome() const { return welcome_; }
  QLabel* Language() const { return language_; }
  QGroupBox* Mode() const { return mode_; }
  QRadioButton* Full() const { return full_; }
  QRadioButton* Network() const { return network_; }
  QCheckBox* StartCatalogue() const { return startCatalogue_; }
  QTableWidget* Languages() const { return languages_; }
  QPushButton* Back() const { return back_; }
  QPushButton* Next() const { return next_; }
  QPushButton* Cancel() const { return cancel_; }

 private:
  void showLanguageName();

  QLabel* welcome_;
  QLabel* language_;
  QGroupBox* mode_;
  QRadioButton* full_;
  QRadioButton* network_;
  QCheckBox* startCatalogue_;
  QTableWidget* languages_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* cancel_;
};

// The foundation's start-up steps the test window needs: the user-interface font, the
// translation hooks with the current language "DE", the form state and the theme.
void InitializeTestWindowUnits();
