#pragma once
// Setting and reading a published property of any component by the property's name, found
// without regard to case, so that code can treat controls of different classes alike. A missing
// property, or one of another kind, is left alone.
//
// Toolkit widgets have no "Color": for them it stands for the colour of their palette that they
// paint -- the base of edits and item views, the window of other controls (push buttons have
// none). Its value is a TColor, kept as set so that a system colour reads back as one.

#include <QObject>
#include <QString>

// A string property takes the text (an 8-bit property in the system code page).
void SetStrPropByName(QObject* component, const QString& name, const QString& value);
// An integer, enumeration or Boolean property takes the value.
void SetOrdPropByName(QObject* component, const QString& name, int value);
// The value of an integer, enumeration or Boolean property; -1 for no component, a missing
// property or another kind.
int GetOrdPropByName(const QObject* component, const QString& name);
// A Boolean property takes the value; other kinds are left alone.
void SetBoolPropByName(QObject* component, const QString& name, bool value);
