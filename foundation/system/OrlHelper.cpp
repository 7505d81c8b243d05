#include "foundation/system/OrlHelper.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/_4System.h"
#include "foundation/system/_4process.h"
#include "platform/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// The name of the process's account; raises when the account is unknown, as the system call
// it stands for does.
QString accountName() {
  const auto account = platform::processAccount();
  if (!account) throw EOSError(QStringLiteral("The account of the process is unknown"));
  return account->name;
}

// The domain of the process's account: a local account's domain is the computer.
QString accountDomain() { return platform::processAccount() ? GetLocalComputerName() : QString(); }

}  // namespace

void SplitAtChar(QByteArray& before, QByteArray& after, const QByteArray& text, char c) {
  const qsizetype at = text.indexOf(c);
  before = at < 0 ? QByteArray() : text.left(at);
  after = at < 0 ? QByteArray() : text.mid(at + 1);
}

void SplitAtCharW(QString& before, QString& after, const QString& text, QChar c) {
  const qsizetype at = text.indexOf(c);
  before = at < 0 ? QString() : text.left(at);
  after = at < 0 ? QString() : text.mid(at + 1);
}

QByteArray JoinWithDot(const QByteArray& a, const QByteArray& b) { return a + '.' + b; }

QString JoinWithDotW(const QString& a, const QString& b) { return a + QLatin1Char('.') + b; }

bool GetWkstaUser(QString& user, QString& domain) {
  const auto account = platform::processAccount();
  if (!account) return false;
  user = account->name;
  domain = GetLocalComputerName();
  return true;
}

QString GetCurrentUserName(bool withDomain, bool computerName) {
  QString result;
  try {
    QString user;
    QString domain;
    if (GetWkstaUser(user, domain)) result = withDomain ? domain + QLatin1Char('\\') + user : user;
  } catch (const std::exception&) {
    result.clear();
  }
  if (!result.isEmpty()) return result;
  try {
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty()) user = accountName();
    if (!withDomain) return user;
    QString domain = qEnvironmentVariable("USERDOMAIN");
    if (domain.isEmpty()) domain = accountDomain();
    if (domain.isEmpty() && computerName) domain = GetLocalComputerName();
    return domain.isEmpty() ? user : domain + QLatin1Char('\\') + user;
  } catch (const std::exception&) {
    return QStringLiteral("ZMB-Default-User");
  }
}

void OpenDocument(const QString& target) {
  if (target.isEmpty()) return;
  StartProgram(target, QString(), QString(), SW_SHOWNORMAL);
}

QString DateTimeToHexStamp(double dateTime) {
  const double day = std::trunc(dateTime);
  const double fraction = dateTime - day;
  return IntToHex(static_cast<int>(day) - 21900, 4) + IntToHex(RoundHalfAway(fraction * 65535), 4);
}

QString DateTimeToHexStamp(const QDateTime& dateTime) {
  const qint64 days = QDate(1899, 12, 30).daysTo(dateTime.date());
  const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
  // Before 30 December 1899 the day number is negative and the time counts away from zero.
  return DateTimeToHexStamp(days >= 0 ? days + fraction : days - fraction);
}

// QDateTime::currentDateTime reads the zone file again on every call, which an insert of many
// small blocks paid per block; localtime_r takes the zone as the process has it loaded.
QString NowHexStamp() {
  const qint64 ms = QDateTime::currentMSecsSinceEpoch();
  const time_t seconds = time_t(ms / 1000);
  tm local{};
  if (ms < 0 || localtime_r(&seconds, &local) == nullptr) return DateTimeToHexStamp(QDateTime::currentDateTime());
  const qint64 days = QDate(1899, 12, 30).daysTo(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
  // A leap second counts as the second before it, as QTime knows none.
  const qint64 msOfDay = ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000 + ms % 1000;
  return DateTimeToHexStamp(double(days) + double(msOfDay) / 86400000.0);
}
