/*
 * Checks that platform::userLanguageId reads LC_ALL before LC_MESSAGES before LANG and turns the
 * first one set into a 16-bit language identifier, giving the row's value for the C locale and for
 * no variable at all, and 0 for a language it has no identifier for. Each row sets or clears all
 * three variables, so nothing carries over from the row before or from the host's environment.
 */
#include "platform/UserLocale.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace {

using UserLocaleTest = testsupport::TempEnvironmentTest;

TEST_F(UserLocaleTest, TheUsersLanguageIdComesFromTheMessageLocale) {
  struct Row {
    const char* name;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    quint16 expected;
  };
  const Row rows[] = {
      {"German from LANG", "", "", "de_DE.UTF-8", 0x0407},
      {"Swiss German", "", "", "de_CH.UTF-8", 0x0807},
      {"British English before LANG", "", "en_GB.UTF-8", "de_DE.UTF-8", 0x0809},
      {"LC_ALL before everything", "pt_BR.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", 0x0416},
      {"Portugal", "", "", "pt_PT", 0x0816},
      {"a language alone", "", "", "fr", 0x040C},
      {"Serbian in Latin letters", "", "", "sr_RS@latin", 0x241A},
      {"the C locale is US English", "", "", "C.UTF-8", 0x0409},
      {"nothing set", "", "", "", 0x0409},
      {"a language without an identifier here", "", "", "af_ZA.UTF-8", 0},
  };
  for (const Row& row : rows) {
    // The row's name appears in any failure message from this pass of the loop.
    SCOPED_TRACE(row.name);
    const std::pair<const char*, const char*> variables[] = {
        {"LC_ALL", row.lcAll}, {"LC_MESSAGES", row.lcMessages}, {"LANG", row.lang}};
    for (const auto& [name, value] : variables) {
      // An empty text clears the variable instead of setting it to an empty value, so a locale set
      // by the previous row cannot win here.
      if (*value)
        setEnv(name, QString::fromLatin1(value));
      else
        unsetEnv(name);
    }
    EXPECT_EQ(platform::userLanguageId(), row.expected);
  }
}

}  // namespace
