/*
 * Checks the system colour table and the colour map that can replace entries in it: loading a
 * [Colormap] section from VQTheme.ini, which entries change, how values are parsed, and how colour
 * constants and the application palette resolve through the table. SnapshotSysColors is called
 * both in SetUp and in TearDown, around each test's changes, and colorMap writes the map file
 * under program/ in the temporary environment.
 */
#include "foundation/ui/_4Theming.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

class ThemingTest : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    SnapshotSysColors();
  }
  void TearDown() override {
    SnapshotSysColors();
    TempEnvironmentTest::TearDown();
  }
  QString colorMap(const QByteArray& lines) {
    // Puts the section header before the given lines with a CRLF line end, as the lines passed in
    // use, and returns the written file's path.
    return writeFile(QStringLiteral("program/VQTheme.ini"), "[Colormap]\r\n" + lines);
  }
};

TEST_F(ThemingTest, WithoutColorMapNothingChanges) {
  const std::uint32_t window = SysColor(COLOR_WINDOW);
  // No file was written, so loading fails and the table keeps its values.
  EXPECT_FALSE(LoadColorMap(root() + QStringLiteral("/program/VQTheme.ini")));
  EXPECT_FALSE(ColorMapLoaded());
  EXPECT_EQ(SysColor(COLOR_WINDOW), window);
  EXPECT_EQ(SysColor(COLOR_THEMEMAIN), 0u);  // Windows knows no colour there
  // An index below 0 or at kSysColorCount reads as 0 instead of failing.
  EXPECT_EQ(SysColor(-1), 0u);
  EXPECT_EQ(SysColor(kSysColorCount), 0u);
}

TEST_F(ThemingTest, AColorMapReplacesTheColorsItNames) {
  std::array<std::uint32_t, kSysColorCount> before{};
  for (int i = 0; i < kSysColorCount; ++i) before[size_t(i)] = SysColor(i);
  ASSERT_TRUE(LoadColorMap(colorMap("COLOR_WINDOW=255\r\n")));
  EXPECT_TRUE(ColorMapLoaded());
  EXPECT_EQ(SysColor(COLOR_WINDOW), 255u);
  // Values are stored in BGR order: 255 fills the lowest byte, which ColorFromBgr reads as red.
  EXPECT_EQ(ColorFromBgr(SysColor(COLOR_WINDOW)), QColor(Qt::red));
  // Entries 0 to 30 must keep their earlier values apart from the window colour; the higher
  // entries are checked below.
  for (int i = 0; i <= 30; ++i) {
    if (i == COLOR_WINDOW) continue;
    EXPECT_EQ(SysColor(i), before[size_t(i)]) << i;
  }
  // The system's own colours get their defaults once a colour map exists.
  EXPECT_EQ(SysColor(COLOR_THEMEMAIN), 0x713800u);
  EXPECT_EQ(SysColor(COLOR_THEMEMAINTEXT), 0xFFFFFFu);
  EXPECT_EQ(SysColor(COLOR_HIGHLIGHT2), 0x74E7F9u);
  EXPECT_EQ(SysColor(COLOR_HIGHLIGHT2TEXT), 0u);
  EXPECT_EQ(SysColor(COLOR_ERRORINDICATION), 0x0000FFu);
  EXPECT_EQ(SysColor(COLOR_HOTLIGHT2TEXT), 0x0000FFu);
}

TEST_F(ThemingTest, ValuesAreDecimalOrHexadecimal) {
  const auto windowBefore = SysColor(COLOR_WINDOW);
  ASSERT_NE(windowBefore, 0u);  // so that a reset to 0 would show
  // Hexadecimal takes a 0x or $ prefix, anything else is read as decimal, and a value that does
  // not parse leaves the entry unchanged or at its default.
  ASSERT_TRUE(LoadColorMap(colorMap("COLOR_BTNFACE=0x00FF00\r\n"
                                    "COLOR_INFOBK=$FF0000\r\n"
                                    "color_highlight=16\r\n"
                                    "COLOR_WINDOW=blue\r\n"
                                    "COLOR_THEMEMAIN=12abc\r\n"
                                    "-NOT USED-=7\r\n")));
  EXPECT_EQ(SysColor(COLOR_BTNFACE), 0x00FF00u);
  EXPECT_EQ(SysColor(COLOR_INFOBK), 0xFF0000u);
  EXPECT_EQ(SysColor(COLOR_HIGHLIGHT), 16u);  // keys compare without regard to case
  EXPECT_EQ(SysColor(COLOR_WINDOW), windowBefore);  // invalid: the colour it had
  EXPECT_EQ(SysColor(COLOR_THEMEMAIN), 0x713800u);  // invalid: the row's default
  // Index 25 is listed under the name "-NOT USED-", and even that name takes a value from the map.
  EXPECT_EQ(SysColor(25), 7u);
}

TEST_F(ThemingTest, SystemColorsResolveThroughTheTable) {
  ASSERT_TRUE(LoadColorMap(colorMap("COLOR_BTNFACE=0x123456\r\n")));
  // A system colour constant resolves to its table entry, while a plain RGB constant such as clRed
  // comes back unchanged.
  EXPECT_EQ(ColorToRGB(clBtnFace), 0x123456);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  // The palette is built from the table after loading, so the button-face entry shows in both the
  // Window and Button roles.
  const QPalette palette = ThemePalette();
  EXPECT_EQ(palette.color(QPalette::Window), ColorFromBgr(0x123456));
  EXPECT_EQ(palette.color(QPalette::Button), ColorFromBgr(0x123456));
  EXPECT_EQ(palette.color(QPalette::Base), ColorFromBgr(SysColor(COLOR_WINDOW)));
  EXPECT_EQ(palette.color(QPalette::Highlight), ColorFromBgr(SysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(palette.color(QPalette::ToolTipBase), ColorFromBgr(SysColor(COLOR_INFOBK)));
  EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), ColorFromBgr(SysColor(COLOR_GRAYTEXT)));
}

}  // namespace
