#pragma once
// The units' start-up and shut-down steps, run once by the program in dependency order: a unit
// after the units it uses. Nothing with side effects runs from a static constructor.

#include <QStringList>

// Runs every start-up step; returns their names in the order they ran.
QStringList RunUnitInitialization();
