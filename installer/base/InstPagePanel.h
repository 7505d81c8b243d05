#pragma once
// The frame every wizard page of the installer shares: a main panel that the main window borrows,
// with the title band across its top and a body below it.

#include "foundation/ui/VQTitle.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

class TInstBaseForm;

struct TInstPagePanel {
  QWidget* Panel = nullptr;
  TVQTitle* Title = nullptr;
  QWidget* Body = nullptr;
  QVBoxLayout* BodyLayout = nullptr;
};

// Makes the panel as a child of the page, its title band with the installer's picture and an
// empty body with the page's margins.
TInstPagePanel MakeInstPagePanel(QWidget* page);

// Moves a form's panel into the host's layout (or onto the host), or back into its home widget's
// layout for nullptr: how forms lend their panels to the page that shows them.
void LendPanel(QWidget* panel, QWidget* host, QWidget* home);

// A label of a page's text: named, wrapped, from the top left of its place.
QLabel* MakePageLabel(const QString& name, QWidget* parent);

// The navigation of a page that ends its list (the success and failure pages): the buttons shown,
// Back and Proceed hidden, and Cancel, which ends the installer, the default. Nothing without a
// host.
void ShowClosingPageButtons(TInstBaseForm* host);
