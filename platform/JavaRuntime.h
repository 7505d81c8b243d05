#pragma once
// The Java runtime the system uses: the one JAVA_HOME names when it holds a runtime, else the
// distribution's default runtime. The version is the JAVA_VERSION of the runtime's "release"
// file, which every OpenJDK build carries.

#include <QString>

namespace platform {

// The distribution's default runtime folder.
inline constexpr const char* kDefaultJavaHome = "/usr/lib/jvm/default-java";

// The home folder of the runtime in use (it holds bin/java); empty when there is none.
QString javaHome();

// The version text of the runtime in a home folder ("17.0.15"); empty when it cannot be read.
QString javaRuntimeVersion(const QString& home);

}  // namespace platform
