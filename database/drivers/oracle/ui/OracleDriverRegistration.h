#pragma once
// The Oracle driver folder's registration with the program: the one call the program's start-up
// makes for the folder.

#include <QStringList>

class ApplicationContext;

// Runs the folder's start-up steps in order (the client's environment and the driver's row, then
// its settings dialog), gives the context their shut-down steps and returns the steps' names in
// the order they ran.
QStringList RegisterOracleDriver(ApplicationContext& context);
