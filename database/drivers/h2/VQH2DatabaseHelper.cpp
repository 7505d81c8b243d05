/*
 * Binds the H2 engine's file-encryption tool through JNI and converts file passwords into the
 * character form the engine is given. BindH2Tools fills a process-wide table of global class
 * references and method IDs once. ChangeH2FileEncryption reads that table, so binding must come
 * first. Passwords go through H2EngineFilePassword or H2EarlierFilePassword, and
 * H2FilePasswordFault checks a new password before any Java call is made.
 * InitializeVQH2DatabaseHelper only extends the class path; it binds nothing.
 */
#include "database/drivers/h2/VQH2DatabaseHelper.h"

#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/base/CodePages.h"
#include "platform/PathConvention.h"

#include <array>

namespace {

// Only the second class gets a method bound below, so t.methods[0] is
// ChangeFileEncryption.execute. Its signature takes three strings, two char arrays and a boolean,
// in the order the arguments are added in ChangeH2FileEncryption.
constexpr std::array<const char*, 2> kToolClasses = {"org/h2/tools/Server", "org/h2/tools/ChangeFileEncryption"};
constexpr std::array<TJniMethodRow, 1> kToolMethods = {{
    {"org/h2/tools/ChangeFileEncryption", "Static", "execute",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;[C[CZ)V"},
}};

// Bound once for the process's VM; the references are global, so any attached thread uses them.
struct H2Tools {
  TJavaClassRefs classes;
  TJavaMethodIds methods;
};

H2Tools& tools() {
  static H2Tools instance;
  return instance;
}

}  // namespace

void BindH2Tools() {
  H2Tools& t = tools();
  // A non-empty method table means an earlier call already bound it, so every later call returns
  // here.
  if (!t.methods.empty()) return;
  BindJavaMethods(GetJavaEnv(), t.classes, kToolClasses, t.methods, kToolMethods);
}

QString H2EngineFilePassword(const QString& password) {
  const QByteArray bytes = WideToCp1252(password);
  QString form(bytes.size(), Qt::Uninitialized);
  // The cast through unsigned char keeps bytes 0x80..0xFF as U+0080..U+00FF; a signed char would
  // sign-extend them. For "€" (U+20AC), the Windows-1252 byte 0x80 becomes U+0080.
  for (qsizetype i = 0; i < bytes.size(); ++i) form[i] = QChar(char16_t(static_cast<unsigned char>(bytes[i])));
  return form;
}

QString H2EarlierFilePassword(const QString& password) {
  QString form(password.size(), Qt::Uninitialized);
  // Each UTF-16 unit keeps only its low byte: "€" (U+20AC) becomes U+00AC, which differs from its
  // engine form U+0080.
  for (qsizetype i = 0; i < password.size(); ++i) form[i] = QChar(char16_t(password[i].unicode() & 0xFF));
  return form;
}

QString H2FilePasswordIn(TH2PasswordForm form, const QString& password) {
  return form == TH2PasswordForm::Earlier ? H2EarlierFilePassword(password) : H2EngineFilePassword(password);
}

bool H2EarlierFormMayOpen(const std::exception& error, const QString& password) {
  // An exception that is not an EVQJNIException yields false.
  const auto* java = dynamic_cast<const EVQJNIException*>(&error);
  return java != nullptr && java->ErrorCode() == kH2EncryptionError &&
         H2EarlierFilePassword(password) != H2EngineFilePassword(password);
}

TH2FilePasswordFault H2FilePasswordFault(const QString& password) {
  if (password.contains(u' ')) return TH2FilePasswordFault::Blank;
  // A blank is reported before the code-page check. The round trip through Windows-1252 changes
  // any character that has no place in the code page, so the text no longer compares equal.
  if (Cp1252ToWide(WideToCp1252(password)) != password) return TH2FilePasswordFault::Character;
  return TH2FilePasswordFault::None;
}

void ChangeH2FileEncryption(JNIEnv* env, const QString& folder, const QString& database, const QString& cipher,
                            const QString& oldPassword, const QString& newPassword, bool quiet,
                            TH2PasswordForm oldForm) {
  const H2Tools& t = tools();
  // Both the binding check and the password check come before any argument is built, so a refusal
  // here makes no Java call.
  if (t.methods.empty()) throw Exception(QStringLiteral("The H2 tools are not bound"));
  switch (H2FilePasswordFault(newPassword)) {
    case TH2FilePasswordFault::None: break;
    case TH2FilePasswordFault::Blank: throw Exception(QStringLiteral("A file password of the H2 engine cannot hold a blank"));
    case TH2FilePasswordFault::Character:
      throw Exception(QStringLiteral("A file password of the H2 engine can only hold characters of Windows-1252"));
  }
  TJniParameterList args(env);
  args.AddString(QStringLiteral("split:") + platform::toFileSystemPath(folder));
  args.AddString(database);
  args.AddString(cipher);
  args.AddCharArray(H2FilePasswordIn(oldForm, oldPassword));
  args.AddCharArray(H2EngineFilePassword(newPassword));
  args.AddBool(quiet);
  env->CallStaticVoidMethodA(FindBoundClass(t.classes, kToolClasses, "org/h2/tools/ChangeFileEncryption"), t.methods[0],
                             args.GetArgs());
  CheckJavaException(env);
}

void InitializeVQH2DatabaseHelper() {
  AddJavaClassPath(QString::fromUtf16(kH2JarPath), QString::fromUtf16(kSystemH2JarPath));
  // The block class beside the program; without it every value crosses the bridge on its own.
  AddJavaClassPath(QString::fromUtf16(kRowBlocksJarPath), QString(), true);
}
