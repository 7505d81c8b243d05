/*
 * Implements the error entries and the list that collects them. Each entry holds a message,
 * optional detail lines, a time stamp and a level; GetText renders all of it as one line in a
 * chosen language. AddError builds a fresh entry stamped with the current time and appends it, so
 * entries stay in the order they were added.
 */
#include "config/forms/VQErrorCascade.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/translation/OrlTrans.h"

void TVQError::Clear() {
  Message.clear();
  Details.clear();
  // Clear resets the time to a fixed date rather than the current time; SetError stamps the real
  // time afterwards.
  Time = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
  Level = kErrorLevelNone;
}

void TVQError::SetError(const QString& text, const QStringList* details, quint8 level) {
  Clear();
  Message = text;
  Time = QDateTime::currentDateTime();
  Level = level;
  if (details != nullptr) Details = *details;
}

QString TVQError::GetDetailsText() const {
  QString text;
  // Every detail is followed by a space, so the result ends in one. With no details, GetText's
  // text is the message plus a space.
  for (const QString& line : Details) text += line + u' ';
  return text;
}

QString TVQError::GetText(const QString& languageCode) const {
  QString message;
  // An empty code translates the message as EN; the level label below gets the code unchanged.
  TranslateWide(Message, languageCode.isEmpty() ? QStringLiteral("EN") : languageCode, 0, message);
  const QString time = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Time);
  const QString text = message + u' ' + GetDetailsText();
  // Without a level the line reads "time | message details"; with one it gains a leading "[label]
  // ".
  if (Level == kErrorLevelNone) return WideFormat(QStringLiteral("%s | %s"), {time, text});
  QString label;
  TranslateWide(GetLevelText(Level), languageCode, 0, label);
  return WideFormat(QStringLiteral("[%s] %s | %s"), {label, time, text});
}

QString TVQError::GetLevelText(quint8 level) {
  switch (level) {
    case kErrorLevelWarning: return QStringLiteral("!!Warnung");
    case kErrorLevelError: return QStringLiteral("!!Fehler");
    case kErrorLevelInfo: return QStringLiteral("!!Info");
    default: return {};
  }
}

void TVQErrorCascade::AddError(const QString& text, const QStringList* details, quint8 level) {
  auto entry = std::make_unique<TVQError>();
  entry->SetError(text, details, level);
  entries_.Add(std::move(entry));
}

void TVQErrorCascade::AddErrors(const QStringList& lines, quint8 level) {
  for (const QString& line : lines) AddError(line, nullptr, level);
}

TVQErrorCascade& GlobalErrorCascade() {
  static TVQErrorCascade cascade;
  return cascade;
}
