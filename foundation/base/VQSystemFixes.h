#pragma once
// Assignment between wide strings: the target takes the source's buffer, shared until either
// changes (Qt's copy on write), and lets its old buffer go.

#include <QString>

// Assigns source to target: nothing happens when both are the same string, an empty source
// releases the target's buffer, any other source replaces the target's contents.
void WideStrAssign(QString& target, const QString& source);
