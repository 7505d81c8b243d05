#pragma once
// The units' start-up and shut-down steps, run once by the program in dependency order: a unit
// after the units it uses. The start-up steps run at once; the shut-down steps go to the
// program's application context, which runs them when it ends, the last started first. Nothing
// with side effects runs from a static constructor.

#include "foundation/base/ApplicationContext.h"

#include <QStringList>

// Whether somebody is there to answer. The interactive run puts the user interface's dialogs and
// the wait dialog of a locked file into its context; the unattended run runs the same steps
// without those two, so its context keeps the non-interactive services.
enum class TRunMode { Interactive, Unattended };

// Runs every start-up step of the mode in the context and gives the context the shut-down steps;
// returns the names of the start-up steps in the order they ran.
QStringList RunUnitInitialization(ApplicationContext& context, TRunMode mode);
