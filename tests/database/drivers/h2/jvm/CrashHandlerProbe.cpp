// A program with a crash handler of its own, installed before the Java VM starts: it makes the
// VM use SIGSEGV for its own null checks until they are compiled, then crashes for real. The VM
// must keep its own signals and pass the real crash to the handler, which ends with exit code 3.
// It prints what it got through, one line each.

#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJniGlobal.h"

#include <QCoreApplication>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

void say(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

void onCrash(int, siginfo_t*, void*) {
  static const char kLine[] = "crash handler reached\n";
  (void)!write(STDOUT_FILENO, kLine, sizeof kLine - 1);
  _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = onCrash;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);

  InitializeVQJavaHelper();
  EnsureJavaVM();
  say("VM started\n");

  // String.valueOf((char[]) null) reads the length of a null array: a null check the VM answers
  // with its SIGSEGV handler, in the interpreter and in compiled code alike.
  JNIEnv* env = GetJavaEnv();
  const jclass string = env->FindClass("java/lang/String");
  const jmethodID valueOf = env->GetStaticMethodID(string, "valueOf", "([C)Ljava/lang/String;");
  const jvalue nullArgument{.l = nullptr};
  int nullPointerExceptions = 0;
  for (int i = 0; i < 30000; ++i) {
    env->CallStaticObjectMethodA(string, valueOf, &nullArgument);
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      ++nullPointerExceptions;
    }
  }
  env->DeleteLocalRef(string);
  if (nullPointerExceptions == 30000) say("null checks survived\n");

  volatile int* nowhere = nullptr;
  *nowhere = 1;
  say("no crash\n");
  return 0;
}
