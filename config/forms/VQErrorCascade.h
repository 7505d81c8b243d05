#pragma once
// The collected-error list: an operation of several steps gathers its errors, warnings and notes
// as entries of a cascade and shows them at the end as one message, whose details button opens a
// dialog with every entry on a line of its own (FVQErrorDetails.h). The database layer keeps the
// last SQL error in the process-wide cascade.

#include "config/model/OwnedList.h"
#include "foundation/base/DialogService.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <exception>

// The levels of an entry.
inline constexpr quint8 kErrorLevelNone = 0;
inline constexpr quint8 kErrorLevelWarning = 1;
inline constexpr quint8 kErrorLevelError = 2;
inline constexpr quint8 kErrorLevelInfo = 3;

class TVQError {
 public:
  TVQError() { Clear(); }

  // The text; one beginning with "!!" is translated when the entry is shown.
  QString Message;
  QStringList Details;
  // When the entry was set, local time.
  QDateTime Time;
  quint8 Level = kErrorLevelNone;

  // Empty message, no details, level 0 and the time 0 (1899-12-30 00:00).
  void Clear();
  // Clear, then the text, the time now, the level and a copy of the details (none for nullptr).
  void SetError(const QString& text, const QStringList* details, quint8 level);
  // Every detail line followed by one blank.
  QString GetDetailsText() const;
  // The entry's line: "[<label>] <time> | <message> <details>", or without a label at level 0
  // "<time> | <message> <details>". The message is shown in the language (English when the code
  // is empty), the label in the language (the current one when the code is empty); the time as
  // yyyy-mm-dd hh:nn:ss.
  QString GetText(const QString& languageCode) const;
  // "!!Warnung", "!!Fehler" or "!!Info" for levels 1 to 3; empty for any other level.
  static QString GetLevelText(quint8 level);
};

// The entries in the order they were added. The cascade owns them: every entry is made by the
// cascade itself.
class TVQErrorCascade {
 public:
  int Count() const { return int(entries_.Count()); }
  void Clear() { entries_.Clear(); }
  // Appends an entry set with SetError.
  void AddError(const QString& text, const QStringList* details, quint8 level);
  // One entry without details per line.
  void AddErrors(const QStringList& lines, quint8 level);
  // The entry at the position; a position outside the list raises the list index error.
  TVQError* GetError(int index) const { return entries_.At(index); }

  // The message box with an OK and a details button: the text, and with an exception a line
  // break and its message. Unless the user answers OK, the details dialog shows the cascade,
  // offering to save it under the file name in the folder; a non-empty caption is the dialog's.
  // (Defined with the dialog, in FVQErrorDetails.cpp, so the cascade does not depend on it.)
  void ShowMessage(const QString& text, const std::exception* exception, TMsgDlgType type,
                   const QString& defaultFolder, const QString& fileName, const QString& caption);

 private:
  OwnedList<TVQError> entries_;
};

// The process-wide cascade: the database layer empties it and puts the last SQL error into it.
// It exists from its first use to the end of the process.
TVQErrorCascade& GlobalErrorCascade();
