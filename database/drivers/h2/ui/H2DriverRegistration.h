#pragma once
// The H2 driver folder's registration with the program: the one call the program's start-up
// makes for the folder.

#include <QStringList>

class ApplicationContext;

// Runs the folder's start-up steps in order (the driver's, then its settings dialog's), gives
// the context their shut-down steps and returns the steps' names in the order they ran.
QStringList RegisterH2Driver(ApplicationContext& context);
