#pragma once
// The ADO driver base folder's registration with the program: the one call the program's start-
// up makes for the folder.

#include <QStringList>

class ApplicationContext;

// Runs the folder's start-up steps in order (the settings dialog the drivers built on it share),
// gives the context their shut-down steps and returns the steps' names in the order they ran.
QStringList RegisterADODriver(ApplicationContext& context);
