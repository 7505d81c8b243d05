/*
 * Checks the settings-dialog base through a subclass that only counts its LoadSettings and
 * ApplySettings calls. It covers the default flags and presets, and that OK calls ApplySettings
 * only while ApplyOnOk is set and sets the modal result. It also checks that the panel of controls
 * moves into another widget's layout and comes back into the form's own.
 */
#include "database/core/ui/OrlConfigureForm.h"

#include "foundation/base/DialogService.h"

#include "tests/database/core/DbsTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A settings dialog with one control, counting what the base asks of it.
class CountingForm final : public TConfigureForm {
 public:
  CountingForm() : TConfigureForm(nullptr) { new QLineEdit(PanelControls()); }
  void LoadSettings() override { ++loaded; }
  void ApplySettings() override { ++applied; }
  int loaded = 0;
  int applied = 0;
};

TEST(TConfigureForm, StartsWithTheSettingsOfAStandAloneDialog) {
  CountingForm form;
  EXPECT_TRUE(form.UseConfiguredServer);
  EXPECT_TRUE(form.ShowPasswordPanel);
  EXPECT_TRUE(form.ApplyOnOk);
  EXPECT_FALSE(form.ServerOnly);
  EXPECT_TRUE(form.PresetServer.isEmpty() && form.PresetPort.isEmpty() && form.PresetServerPath.isEmpty());
  EXPECT_FALSE(form.OnLoginInfos);
  // The base knows no setting: the text stays as it was.
  QString value = QStringLiteral("as it was");
  // The base stores nothing by id, so GetValueById leaves value with its earlier text instead of
  // giving back db1.
  form.SetValueById(csServer, QStringLiteral("db1"));
  form.GetValueById(csServer, value);
  EXPECT_EQ(value, QStringLiteral("as it was"));
}

TEST(TConfigureForm, OkAppliesTheSettingsOnlyWhileAskedTo) {
  struct Row {
    const char* name;
    bool applyOnOk;
    bool ok;
    int applied;
    int result;
  };
  const Row rows[] = {
      {"OK applies", true, true, 1, mrOk},
      {"OK without applying", false, true, 0, mrOk},
      {"cancel", true, false, 0, mrCancel},
  };
  for (const Row& row : rows) {
    CountingForm form;
    form.ApplyOnOk = row.applyOnOk;
    // Cancel is only tried with ApplyOnOk set, which shows it never applies even where OK would.
    row.ok ? form.OkClick() : form.CancelClick();
    EXPECT_EQ(form.applied, row.applied) << row.name;
    EXPECT_EQ(form.result(), row.result) << row.name;
  }
}

TEST(TConfigureForm, LendsItsSettingsPanelToAHostAndTakesItBack) {
  CountingForm form;
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  // A host with a layout gets the panel inserted into that layout, not only reparented.
  form.SetControlsParent(&host);
  EXPECT_EQ(form.PanelControls()->parentWidget(), &host);
  EXPECT_GE(layout->indexOf(form.PanelControls()), 0);

  QWidget bare;
  // Moving on to a host without a layout also takes the panel out of the first host's layout.
  form.SetControlsParent(&bare);
  EXPECT_EQ(form.PanelControls()->parentWidget(), &bare);
  EXPECT_EQ(layout->indexOf(form.PanelControls()), -1);

  // Null hands the panel back to the form, which puts it into its own layout again.
  form.SetControlsParent(nullptr);
  EXPECT_EQ(form.PanelControls()->parentWidget(), &form);
  EXPECT_GE(form.layout()->indexOf(form.PanelControls()), 0);
}

}  // namespace
