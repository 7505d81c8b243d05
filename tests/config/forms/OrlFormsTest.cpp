/*
 * Tests TOrlForm and the data and option forms built on it, all placed under the fixture's
 * TestMainWindow. Lookups of configuration, database and language objects follow the owner chain
 * past plain widgets and dialogs up to a form that answers, or raise a fixed message. Status
 * texts, the busy animation and forwarded values travel up that chain in the same way. The file
 * also covers colour conversion at first polish, the cursor list, background mode, progress in the
 * title, and the save batch and modified flag of the data and option forms.
 */
#include "config/forms/OrlForms.h"

#include "config/forms/ElStatusBar.h"
#include "foundation/ui/PublishedProperties.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQProgress.h"
#include "foundation/ui/_4Theming.h"

#include "tests/config/forms/FormsTestSupport.h"
#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

namespace {

using testsupport::ConfiguredFormTest;

// The messages the configuration and database lookups raise when no form up the chain answers.
const QString kNoConfig = QStringLiteral("Kann kein gültiges OrlConfig-Object ermitteln");
const QString kNoDbs = QStringLiteral("Kann kein gültiges OrlDbs-Object ermitteln");

// A form that has a configuration object of its own.
class FormWithOwnConfig : public TOrlForm {
 public:
  // Setting ConfigRef makes this form answer GetConfig itself instead of asking its owner.
  FormWithOwnConfig(QObject* owner, TOrlConfig* config) : TOrlForm(owner) { ConfigRef = config; }
};

class TOrlFormTest : public ConfiguredFormTest {};

// The owner chain follows owners, not widget parents. Reparenting the panel to the host therefore
// changes nothing, and a plain QDialog in the chain is skipped on the way to the page.
TEST_F(TOrlFormTest, APageFindsTheMainWindowsObjectsThroughItsOwnerChain) {
  // The page lends its panel to the main window's page host: the widget parent changes, the
  // owner does not.
  TVeldraWizardOptForm page(mainWindow.get());
  auto* pagePanel = new QWidget(&page);
  auto* host = new QWidget(mainWindow.get());
  pagePanel->setParent(host);
  // A plain dialog of the page, with a configured form of its own below it.
  auto* plainDialog = new QDialog(&page);
  TOrlForm nested(plainDialog);

  for (TOrlForm* form : {static_cast<TOrlForm*>(&page), &nested}) {
    // The page's owning form is the main window, and the nested form's is the page.
    EXPECT_EQ(form->OwningForm(), form == &page ? static_cast<TOrlForm*>(mainWindow.get()) : &page);
    EXPECT_EQ(form->GetConfig(), &config);
    EXPECT_EQ(form->GetDbs(), testsupport::DbsStandIn(&dbsObject));
    EXPECT_EQ(form->GetLanguagePlugins(), manager.get());
    EXPECT_EQ(form->GetViewerLanguage(), QStringLiteral("DE"));
    EXPECT_EQ(form->GetDatabaseLanguage(), QStringLiteral("DE"));
    EXPECT_FALSE(form->HasSecondDbs());
    EXPECT_FALSE(form->GetOwnerFlag());
  }

  // A form's own object comes first, and the forms below it get that one.
  TOrlConfigExe ownConfig;
  FormWithOwnConfig dialog(mainWindow.get(), &ownConfig);
  TOrlForm below(&dialog);
  // A form's own object comes first, and forms below it get it too. Lookups it does not answer
  // still reach the main window.
  EXPECT_EQ(dialog.GetConfig(), &ownConfig);
  EXPECT_EQ(below.GetConfig(), &ownConfig);
  EXPECT_EQ(below.GetDbs(), testsupport::DbsStandIn(&dbsObject));
}

// Each row names a lookup, its message, and whether TestMainWindow answers it. That window
// overrides only GetConfig, GetDbs and GetLanguagePlugins.
TEST_F(TOrlFormTest, WithoutAnAnsweringOwnerTheLookupsRaiseTheirMessages) {
  QDialog plainOwner;
  TOrlForm unowned(nullptr);
  TOrlForm ownedByAPlainForm(&plainOwner);
  TOrlForm page(mainWindow.get());
  struct Row {
    const char* name;
    std::function<void(TOrlForm&)> lookUp;
    QString message;
    bool mainWindowAnswers;
  };
  const Row rows[] = {
      {"GetConfig", [](TOrlForm& f) { f.GetConfig(); }, kNoConfig, true},
      {"GetOwnerConfig", [](TOrlForm& f) { f.GetOwnerConfig(); }, kNoConfig, false},
      {"GetSecondConfig", [](TOrlForm& f) { f.GetSecondConfig(); }, kNoConfig, false},
      {"GetDbs", [](TOrlForm& f) { f.GetDbs(); }, kNoDbs, true},
      {"GetOwnerDbs", [](TOrlForm& f) { f.GetOwnerDbs(); }, kNoDbs, false},
      {"GetSecondDbs", [](TOrlForm& f) { f.GetSecondDbs(); }, kNoDbs, false},
      {"GetThirdDbs", [](TOrlForm& f) { f.GetThirdDbs(); }, kNoDbs, false},
      {"GetLanguagePlugins", [](TOrlForm& f) { f.GetLanguagePlugins(); },
       QStringLiteral("Kann kein gültiges OrlVQL -Object ermitteln"), true},
      {"GetUserSettings", [](TOrlForm& f) { f.GetUserSettings(); },
       QStringLiteral("Kein gueltiges OrlUserSettings-Objekt"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Forms without an owner, or owned only by a plain dialog, raise for every lookup.
    ExpectExceptionMessage([&] { row.lookUp(unowned); }, row.message);
    ExpectExceptionMessage([&] { row.lookUp(ownedByAPlainForm); }, row.message);
    // The main window answers only what it holds; GetOwnerConfig is answered by no form.
    if (row.mainWindowAnswers) EXPECT_NO_THROW(row.lookUp(page));
    else ExpectExceptionMessage([&] { row.lookUp(page); }, row.message);
  }
  // The viewer language is read from the configuration, so without one it raises the
  // configuration's message.
  ExpectExceptionMessage([&] { unowned.GetViewerLanguage(); }, kNoConfig);
}

// A status panel counts as free when no control sits in it. expectedPanel is the only panel that
// must get the text with the HTML flag; every other panel must stay empty and plain.
TEST_F(TOrlFormTest, StatusTextsGoToTheChosenPanelOrUpToTheOwner) {
  struct Row {
    const char* name;
    QList<bool> panelsWithControl;
    int statusPanelIndex;
    int givenIndex;
    int expectedPanel;  // -1: none
  };
  const Row rows[] = {
      {"the given panel", {false, false}, -1, 1, 1},
      {"the given panel before StatusPanelIndex", {false, false}, 0, 1, 1},
      {"an index beyond the bar falls back to the first panel without a control", {true, false}, -1, 1, 1},
      {"no index: the first panel without a control", {true, false, false}, -1, -1, 1},
      {"no index and every panel holds a control", {true, true}, -1, -1, -1},
      {"StatusPanelIndex", {false, false}, 1, -1, 1},
      {"a StatusPanelIndex beyond the bar selects none", {false}, 3, -1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TOrlForm form(nullptr);
    auto* bar = new TElStatusBar(&form);
    for (const bool withControl : row.panelsWithControl) {
      TElStatusPanel* panel = bar->AddPanel();
      if (withControl) panel->SetControl(new QLabel(QStringLiteral("control")));
    }
    form.StatusPanelIndex = row.statusPanelIndex;
    // The true argument marks the text as HTML, and the panel keeps that flag.
    form.ShowStatusText(QStringLiteral("<b>3 tables</b>"), true, row.givenIndex);
    for (int i = 0; i < bar->PanelCount(); ++i) {
      const bool chosen = i == row.expectedPanel;
      EXPECT_EQ(bar->Panel(i)->Text(), chosen ? QStringLiteral("<b>3 tables</b>") : QString()) << "panel " << i;
      EXPECT_EQ(bar->Panel(i)->IsHTML(), chosen) << "panel " << i;
    }
  }

  // A page without a bar has its owner show the text; with none up the chain nothing happens.
  TOrlForm page(mainWindow.get());
  // Neither the page nor any owner up the chain has a bar yet, so this call changes nothing.
  page.ShowStatusText(QStringLiteral("nowhere"), false, -1);
  auto* mainBar = new TElStatusBar(mainWindow.get());
  mainBar->AddPanel();
  // The page has no bar of its own, so its owner's bar shows the text, here without the HTML flag.
  page.ShowStatusText(QStringLiteral("Copying"), false, 0);
  EXPECT_EQ(mainBar->Panel(0)->Text(), QStringLiteral("Copying"));
  EXPECT_FALSE(mainBar->Panel(0)->IsHTML());
}

// The page finds the main window's progress bar. Enabling shows it and starts its animation;
// disabling hides it and stops it.
TEST_F(TOrlFormTest, TheBusyAnimationAndForwardedValuesTravelUpToTheFormThatActs) {
  auto* busyBar = new TVQBiAutoProgress(mainWindow.get());
  busyBar->hide();
  TOrlForm page(mainWindow.get());
  page.SetBusyAnimation(true);
  EXPECT_FALSE(busyBar->isHidden());
  EXPECT_TRUE(busyBar->EnableAnimation());
  page.SetBusyAnimation(false);
  EXPECT_TRUE(busyBar->isHidden());
  EXPECT_FALSE(busyBar->EnableAnimation());

  // A form owned by a plain panel of the page still reaches the page, which passes it on.
  struct Receiver : TOrlForm {
    using TOrlForm::TOrlForm;
    QList<std::pair<int, int>> received;
    // Records each forwarded pair, so the order of arrival can be checked.
    void ForwardToOwner(int first, int second) override { received.append({first, second}); }
  } receiver(nullptr);
  TOrlForm forwarding(&receiver);
  auto* panel = new QWidget(&forwarding);
  TOrlForm inner(panel);
  // The plain panel between inner and forwarding is skipped, and forwarding passes the values on
  // to receiver. Both pairs arrive in call order.
  inner.ForwardToOwner(3, 4);
  forwarding.ForwardToOwner(5, 6);
  EXPECT_EQ(receiver.received, (QList<std::pair<int, int>>{{3, 4}, {5, 6}}));
}

// At first polish, system colour values among the form's own controls become RGB values; RGB
// values already set are kept.
TEST_F(TOrlFormTest, SystemColoursOfTheOwnedControlsBecomeTheirValuesWhenTheFormIsFirstShown) {
  TOrlForm form(mainWindow.get());
  auto* systemColoured = new QLabel(&form);
  SetOrdPropByName(systemColoured, QStringLiteral("Color"), clInfoBk);
  auto* rgbColoured = new QLabel(&form);
  SetOrdPropByName(rgbColoured, QStringLiteral("Color"), 0x123456);
  // A dialog of the form owns its own controls.
  auto* ownDialog = new QDialog(&form);
  auto* foreign = new QLabel(ownDialog);
  SetOrdPropByName(foreign, QStringLiteral("Color"), clInfoBk);

  EXPECT_EQ(GetOrdPropByName(systemColoured, QStringLiteral("Color")), clInfoBk);
  form.ensurePolished();
  EXPECT_EQ(GetOrdPropByName(systemColoured, QStringLiteral("Color")), ColorToRGB(clInfoBk));
  EXPECT_GE(ColorToRGB(clInfoBk), 0);
  EXPECT_EQ(GetOrdPropByName(rgbColoured, QStringLiteral("Color")), 0x123456);
  // A control under a dialog of the form belongs to that dialog, so it keeps its system colour.
  EXPECT_EQ(GetOrdPropByName(foreign, QStringLiteral("Color")), clInfoBk);
  // The form's own colour becomes the RGB value of clBtnFace.
  EXPECT_EQ(GetOrdPropByName(&form, QStringLiteral("Color")), ColorToRGB(clBtnFace));
}

TEST_F(TOrlFormTest, TheCataloguesCursorsAreInTheScreensList) {
  FreeOrlFormCursors();
  // After the cursors are freed, crClosedHand is not in the screen's list and gives the arrow.
  EXPECT_EQ(ScreenCursor(crClosedHand).shape(), Qt::ArrowCursor);
  TOrlForm form(nullptr);
  // Creating a form puts the cursors into the screen's list again, at indexes 5, 6 and 7.
  EXPECT_EQ(ScreenCursor(5).shape(), Qt::PointingHandCursor);
  EXPECT_EQ(ScreenCursor(6).shape(), Qt::ClosedHandCursor);
  EXPECT_EQ(ScreenCursor(7).shape(), Qt::OpenHandCursor);
}

// The application's main form is minimised and restored by hand: the offscreen platform keeps
// the window state a program sets.
TEST_F(TOrlFormTest, BackgroundModeRestoresTheApplicationOnceAndOnlyAfterEntering) {
  TOrlForm page(mainWindow.get());
  mainWindow->setWindowState(Qt::WindowMinimized);
  // Leaving background mode without entering it neither restores the window nor saves a priority
  // class.
  page.LeaveBackgroundMode();
  EXPECT_TRUE(mainWindow->isMinimized());
  EXPECT_EQ(page.SavedPriorityClass(), kNoSavedPriorityClass);

  // Entering keeps the given priority and saves the process's current priority class.
  page.EnterBackgroundMode(-2);
  EXPECT_EQ(page.BackgroundPriority(), -2);
  EXPECT_NE(page.SavedPriorityClass(), kNoSavedPriorityClass);
  // Leaving restores the minimised main form once and clears the saved class.
  page.LeaveBackgroundMode();
  EXPECT_FALSE(mainWindow->isMinimized());
  EXPECT_EQ(page.SavedPriorityClass(), kNoSavedPriorityClass);
}

TEST_F(TOrlFormTest, TheTitleShowsTheProgressWhileMinimisedAndComesBackOnce) {
  SetApplicationTitle(QStringLiteral("Korvane - Install"));
  TOrlForm page(mainWindow.get());
  // While the main form is not minimised, progress is neither shown nor remembered.
  page.ShowProgressInTitle(QStringLiteral("10 %"));  // not minimised: nothing to show or restore
  EXPECT_EQ(GetApplicationTitle(), QStringLiteral("Korvane - Install"));

  mainWindow->setWindowState(Qt::WindowMinimized);
  page.ShowProgressInTitle(QStringLiteral("20 %"));
  page.ShowProgressInTitle(QStringLiteral("30 %"));
  // While minimised, each call replaces the title, and the original title is kept only once.
  EXPECT_EQ(GetApplicationTitle(), QStringLiteral("30 %"));

  mainWindow->setWindowState(Qt::WindowNoState);
  page.ShowProgressInTitle(QStringLiteral("40 %"));
  // The first call after restoring brings back the original title.
  EXPECT_EQ(GetApplicationTitle(), QStringLiteral("Korvane - Install"));
  SetApplicationTitle(QStringLiteral("Another title"));
  page.ShowProgressInTitle(QStringLiteral("50 %"));
  // Nothing is left to restore, so a later title set by the program stays.
  EXPECT_EQ(GetApplicationTitle(), QStringLiteral("Another title"));
  // The application title is process-wide, so it is cleared for the tests that follow.
  SetApplicationTitle(QString());
}

// ---- The data and option forms ----

// A configuration object that counts its batches.
class CountingConfig : public TOrlConfigExe {
 public:
  // Counts the BeginCache and EndCache calls around each Save.
  int begun = 0;
  int ended = 0;
  void BeginCache() override {
    ++begun;
    TOrlConfigExe::BeginCache();
  }
  void EndCache() override {
    ++ended;
    TOrlConfigExe::EndCache();
  }
};

class DataPage : public TVeldraDataForm {
 public:
  DataPage(QObject* owner, TOrlConfig* config) : TVeldraDataForm(owner) { ConfigRef = config; }
  // canSave false makes Save stop before any batch; failAfterWriting makes SaveData throw after
  // its write.
  bool canSave = true;
  bool failAfterWriting = false;
  bool CanSave() override { return canSave; }
  void SaveData() override {
    GetConfig()->WriteString(QStringLiteral("USER\\Saved"), QStringLiteral("yes"));
    if (failAfterWriting) throw std::runtime_error("disk full");
  }
};

class TVeldraDataFormTest : public ConfiguredFormTest {
 protected:
  QString savedOnDisk() {
    TOrlConfigExe reader;
    reader.OpenFile(configPath, true);
    return reader.ReadString(QStringLiteral("USER\\Saved"), QStringLiteral("<none>"));
  }
};

TEST_F(TVeldraDataFormTest, SaveWritesOneBatchThatIsClosedAlsoWhenSaveDataFails) {
  CountingConfig counting;
  ASSERT_TRUE(counting.OpenFile(configPath, true));
  DataPage page(mainWindow.get(), &counting);

  page.canSave = false;
  EXPECT_FALSE(page.Save());
  // When CanSave refuses, Save returns false and opens no batch.
  EXPECT_EQ(counting.begun, 0);
  EXPECT_EQ(savedOnDisk(), QStringLiteral("<none>"));

  page.canSave = true;
  page.failAfterWriting = true;
  EXPECT_THROW(page.Save(), std::runtime_error);
  // A SaveData that throws still has its batch ended once, and its write reaches the disk before
  // the exception leaves Save.
  EXPECT_EQ(counting.begun, 1);
  EXPECT_EQ(counting.ended, 1);
  EXPECT_EQ(savedOnDisk(), QStringLiteral("yes"));  // the batch was written on the way out

  page.failAfterWriting = false;
  EXPECT_TRUE(page.Save());
  // A successful save opens and ends a second batch and returns true.
  EXPECT_EQ(counting.ended, 2);
}

// The modified flag and notifications move up only while each owner is an option page. The form
// owned by a plain panel therefore does not reach middle.
TEST_F(TVeldraDataFormTest, ModifiedAndNotificationsTravelUpThroughOptionPagesOnly) {
  struct Notified : TVeldraOptForm {
    using TVeldraOptForm::TVeldraOptForm;
    int notified = 0;
    void NotifyOwner() override { ++notified; }
  } outer(mainWindow.get());
  TVeldraOptForm middle(&outer);
  TVeldraWizardOptForm inner(&middle);
  TVeldraOptForm ownedByAPanel(new QWidget(&middle));

  inner.SetModified(true);
  EXPECT_TRUE(middle.Modified());
  EXPECT_TRUE(outer.Modified());
  ownedByAPanel.SetModified(false);
  // middle keeps true from before, because the panel-owned form's false never reached it.
  EXPECT_TRUE(middle.Modified());  // its owner is a panel, not an option page

  inner.NotifyOwner();
  // The notification from inner passes middle and is counted once at outer, whose override stops
  // it.
  EXPECT_EQ(outer.notified, 1);
  // By default a wizard page is not in wizard mode and counts as valid.
  EXPECT_FALSE(inner.WizardMode());
  EXPECT_TRUE(inner.IsValid());
}

}  // namespace
