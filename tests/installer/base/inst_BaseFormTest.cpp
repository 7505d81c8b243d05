/*
 * Tests the wizard page base: how a page answers lookups, export-kind questions, panel display and
 * busy marks by asking its owner chain or a set host, and how TDlgList picks its current page.
 * Host plays the main window: it answers every lookup from its own public fields and counts busy
 * marks. Page builds its panel in its constructor and counts EnterPage calls. Every test builds
 * its own objects, and SetInstallParam from the InstallerTest fixture feeds the parameters that
 * IsJavaViewerCd and GetSelectModeNumber read.
 */
#include "installer/base/inst_BaseForm.h"

#include "foundation/base/SysUtils.h"
#include "installer/base/MakeCDExportTypes.h"
#include "installer/base/inst_CLASSES.h"

#include "tests/installer/base/InstallerFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace {

using testsupport::InstallerTest;

// A host that answers the lookups as the main window does.
class Host : public TInstBaseForm {
 public:
  // A null owner puts Host at the top of the owner chain, so pages owned by it stop their search
  // here.
  Host() : TInstBaseForm(nullptr) {}
  TOrlExtInstList* GetExtInstallers() override { return nullptr; }
  QStringList* GetDeleteFileList() override { return &deleteList; }
  QWidget* GetNavigationPanel() override { return &navigation; }
  // Pages ask for the kind on every call, so tests can change this field between checks and see
  // the new kind.
  int GetExportKind() override { return kind; }
  // Counts up on BeginBusy and down on EndBusy, so a balanced pair leaves it at zero.
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }

  QStringList deleteList;
  QWidget navigation;
  int kind = kExportCd;
  int busy = 0;
};

class Page : public TInstBaseForm {
 public:
  explicit Page(QObject* owner) : TInstBaseForm(owner) {
    auto* panel = new QWidget(this);
    new QLabel(QStringLiteral("page"), panel);
    SetMainPanel(panel);
  }
  void EnterPage() override { ++entered; }
  QWidget* panel() const { return MainPanel(); }

  int entered = 0;
};

class InstBaseForm : public InstallerTest {};

// A page with no owner raises an Exception carrying a fixed German text for each object lookup,
// but GetExportKind still falls back to kExportCd without throwing.
TEST_F(InstBaseForm, WithoutAMainWindowTheLookupsRaiseTheirTexts) {
  Page orphan(nullptr);
  struct Row {
    const char* name;
    std::function<void()> lookUp;
    QString message;
  };
  const Row rows[] = {
      {"external installers", [&] { orphan.GetExtInstallers(); },
       QStringLiteral("Kann kein gültiges ExternalInst-Object ermitteln")},
      {"delete list", [&] { orphan.GetDeleteFileList(); },
       QStringLiteral("Kann kein gültiges DeleteFileList-Object ermitteln")},
      {"navigation panel", [&] { orphan.GetNavigationPanel(); }, QStringLiteral("Kann kein Navigationspanel ermitteln")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // ADD_FAILURE runs only if the lookup returns normally. An exception of any other type escapes
    // the catch and fails the test.
    try {
      row.lookUp();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
  }
  EXPECT_EQ(orphan.GetExportKind(), kExportCd);
}

TEST_F(InstBaseForm, APageAsksItsMainWindowUpTheOwnerChain) {
  Host host;
  Page page(&host);
  EXPECT_EQ(page.GetDeleteFileList(), &host.deleteList);
  EXPECT_EQ(page.GetNavigationPanel(), &host.navigation);
  // The main window has no answer: that is no answer either.
  EXPECT_THROW(page.GetExtInstallers(), Exception);

  struct Row {
    int kind;
    bool cd, stick, intranet, tablet, cdAndTablet, hasTablet;
  };
  // Exactly one of the first five predicates holds for each kind, and HasTablet is true for both
  // tablet kinds.
  const Row rows[] = {{kExportCd, true, false, false, false, false, false},
                      {kExportStick, false, true, false, false, false, false},
                      {kExportIntranet, false, false, true, false, false, false},
                      {kExportTablet, false, false, false, true, false, true},
                      {kExportCdAndTablet, false, false, false, false, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    host.kind = row.kind;
    EXPECT_EQ(page.GetExportKind(), row.kind);
    EXPECT_EQ(page.IsCd(), row.cd);
    EXPECT_EQ(page.IsStick(), row.stick);
    EXPECT_EQ(page.IsIntranet(), row.intranet);
    EXPECT_EQ(page.IsTablet(), row.tablet);
    EXPECT_EQ(page.IsCdAndTablet(), row.cdAndTablet);
    EXPECT_EQ(page.HasTablet(), row.hasTablet);
  }
}

// IsJavaViewerCd needs both the CD export kind and the program name "javaviewer". A stick export
// or another name makes it false.
TEST_F(InstBaseForm, AJavaViewerCdIsACdWhoseProgramIsTheJavaViewer) {
  Host host;
  Page page(&host);
  SetInstallParam(QStringLiteral("APPPROGRAMNAMEFROMEEXE"), QStringLiteral("javaviewer"), QStringLiteral("0"));
  EXPECT_TRUE(page.IsJavaViewerCd());
  host.kind = kExportStick;
  EXPECT_FALSE(page.IsJavaViewerCd());
  host.kind = kExportCd;
  SetInstallParam(QStringLiteral("APPPROGRAMNAMEFROMEEXE"), QStringLiteral("korvane catalogue"), QStringLiteral("0"));
  EXPECT_FALSE(page.IsJavaViewerCd());
}

// ShowInHost moves the panel into the host's layout at index 0, enters the page and makes it
// active. ShowInHost(nullptr) gives the panel back to the page, empties the layout and deactivates
// the page.
TEST_F(InstBaseForm, APageLendsItsPanelToTheHostAndIsActiveOnlyThere) {
  Host host;
  Page page(&host);
  QWidget pageHost;
  EXPECT_FALSE(page.WizardActive());
  QWidget* const panel = page.panel();
  ASSERT_NE(panel, nullptr);
  page.ShowInHost(&pageHost);
  EXPECT_EQ(panel->parentWidget(), &pageHost);
  ASSERT_NE(pageHost.layout(), nullptr);
  EXPECT_EQ(pageHost.layout()->indexOf(panel), 0);
  EXPECT_EQ(page.entered, 1);
  EXPECT_TRUE(page.WizardActive());
  page.ShowInHost(nullptr);
  EXPECT_EQ(page.panel(), panel);
  EXPECT_EQ(panel->parentWidget(), &page);
  EXPECT_EQ(pageHost.layout()->count(), 0);
  EXPECT_FALSE(page.WizardActive());
  // Shown again, the panel is in the host once.
  page.ShowInHost(&pageHost);
  // A second show into the same host must not add the panel twice; the layout count stays 1.
  page.ShowInHost(&pageHost);
  EXPECT_EQ(pageHost.layout()->count(), 1);
}

// TInstBusyScope marks busy on construction and ends the mark at scope exit. A page without an
// owner sends its marks to the host given by SetHost.
TEST_F(InstBaseForm, BusyMarksGoToTheHostOrElseUpTheOwners) {
  Host host;
  Page owned(&host);
  {
    TInstBusyScope busy(owned);
    EXPECT_EQ(host.busy, 1);
  }
  EXPECT_EQ(host.busy, 0);
  Host other;
  Page hosted(nullptr);
  hosted.SetHost(&other);
  hosted.BeginBusy();
  EXPECT_EQ(other.busy, 1);
  hosted.EndBusy();
  EXPECT_EQ(other.busy, 0);
}

// Reads the SELECTMODE flag, not its value: "NETZWERK" with flag "2" gives "2", and a missing
// entry gives "0".
TEST_F(InstBaseForm, ThePagesModeNumberIsTheSelectModeFlag) {
  Page page(nullptr);
  EXPECT_EQ(page.GetSelectModeNumber(), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("NETZWERK"), QStringLiteral("2"));
  EXPECT_EQ(page.GetSelectModeNumber(), QStringLiteral("2"));
}

// Current returns the page at CurrentIndex, or nullptr when the list is empty or the index is -1.
TEST(TDlgList, TheCurrentPageIsTheOneAtTheIndexOrNone) {
  TDlgList list;
  Page first(nullptr);
  Page second(nullptr);
  EXPECT_EQ(list.CurrentIndex, 0);
  EXPECT_EQ(list.Current(), nullptr);
  list.Add(&first);
  list.Add(&second);
  EXPECT_EQ(list.Current(), &first);
  list.CurrentIndex = 1;
  EXPECT_EQ(list.Current(), &second);
  list.CurrentIndex = -1;
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_TRUE(list.Contains(&second));
}

}  // namespace
