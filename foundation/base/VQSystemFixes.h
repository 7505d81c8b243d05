#pragma once
// Assignment between wide strings that reuses the target's buffer.

#include <QString>

// Assigns source to target: nothing happens when both are the same string, an empty source
// releases the target's buffer, any other source replaces the target's contents.
void WideStrAssign(QString& target, const QString& source);
