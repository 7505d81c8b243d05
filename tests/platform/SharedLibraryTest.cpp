/*
 * Checks platform::SharedLibrary on the system zlib and a text file. Symbols resolve only while a
 * library is loaded, and a failed load leaves an error that begins with the path and a colon.
 */
#include "platform/SharedLibrary.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace {

class SharedLibraryTest : public testsupport::TempEnvironmentTest {};

TEST_F(SharedLibraryTest, GivesTheSymbolsOfALoadedLibrary) {
  platform::SharedLibrary zlib;
  // The soname is left to the dynamic loader's search path; on failure the error text is printed.
  ASSERT_TRUE(zlib.load(QStringLiteral("libz.so.1"))) << qPrintable(zlib.error());
  EXPECT_NE(zlib.symbol("zlibVersion"), nullptr);
  EXPECT_EQ(zlib.symbol("noSuchSymbol"), nullptr);
  zlib.unload();
  EXPECT_FALSE(zlib.isLoaded());
  // After unload, symbol returns null instead of an address into the unloaded library.
  EXPECT_EQ(zlib.symbol("zlibVersion"), nullptr);
}

TEST_F(SharedLibraryTest, SaysWhyALibraryCannotBeLoaded) {
  platform::SharedLibrary library;
  const QString notALibrary = writeFile(QStringLiteral("libnot.so"), "text");
  EXPECT_FALSE(library.load(notALibrary));
  EXPECT_TRUE(library.error().startsWith(notALibrary + QStringLiteral(": "))) << qPrintable(library.error());
  // An empty path also fails and leaves nothing loaded.
  EXPECT_FALSE(library.load(QString()));
  EXPECT_FALSE(library.isLoaded());
}

}  // namespace
