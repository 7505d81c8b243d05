/*
 * Tests TVQForm behaviour that depends on state shared by the whole module: caption filtering, the
 * interface font, scaling by pixels per inch, the list of modal forms, and minimising the
 * application from a modal form. The fixture calls InitializeVQForms before each test, and its
 * TearDown clears the main form and the application title before FinalizeVQForms so that no test
 * leaves them set for the next one. The modal tests queue a zero-delay timer before ShowModal. The
 * timer fires inside the modal loop, records the state and ends the loop with done.
 */
#include "foundation/ui/VQForms.h"

#include "foundation/base/SysUtils.h"
#include "foundation/ui/_4forms.h"

#include "tests/support/FixedScreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace {

class VQFormsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeVQForms(); }
  void TearDown() override {
    SetApplicationMainForm(nullptr);
    SetApplicationTitle(QString());
    FinalizeVQForms();
  }
};

TEST_F(VQFormsTest, CaptionDropsTheDebugPrefixOnlyAtTheStart) {
  TVQForm form;
  form.SetCaption(QStringLiteral("DEBUG - Install"));
  EXPECT_EQ(form.GetCaption(), QStringLiteral("Install"));
  EXPECT_EQ(form.property("Caption").toString(), QStringLiteral("Install"));
  form.SetCaption(QStringLiteral("Install DEBUG - 1"));
  EXPECT_EQ(form.GetCaption(), QStringLiteral("Install DEBUG - 1"));
  // The bare prefix with nothing after it is kept as it is.
  form.SetCaption(QStringLiteral("DEBUG -"));
  EXPECT_EQ(form.GetCaption(), QStringLiteral("DEBUG -"));
}

TEST_F(VQFormsTest, FormsUseTheUserInterfaceFont) {
  ChooseUIFont();
  TVQForm form;
  EXPECT_EQ(form.font().family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(VQFormsTest, ValuesScaleWithThePixelsPerInch) {
  TVQForm form;
  testsupport::FixedScreen screen;
  screen.pixelsPerInch = 120;
  // At 120 pixels per inch the factor is 120/96 = 1.25, so 100 becomes 125 and the rect 8,16,80,40
  // becomes 10,20,100,50. At 96 values stay as they are.
  EXPECT_EQ(form.ScaleValue(100), 125);
  QRect scaled;
  form.ScaleRect(QRect(8, 16, 80, 40), scaled);
  EXPECT_EQ(scaled, QRect(10, 20, 100, 50));
  screen.pixelsPerInch = 96;
  EXPECT_EQ(form.ScaleValue(100), 100);
}

TEST_F(VQFormsTest, MinimumSizeAndSizeAreScaledOnce) {
  testsupport::FixedScreen screen;
  screen.pixelsPerInch = 144;
  TVQForm form;
  form.setMinimumSize(200, 100);
  form.resize(300, 200);
  form.ensurePolished();
  form.ensurePolished();
  // At 144 pixels per inch the factor is 1.5, so the minimum of 200x100 becomes 300x150. The
  // second ensurePolished must not scale it a second time.
  EXPECT_EQ(form.minimumSize(), QSize(300, 150));
  form.ScaleSizeOnce();
  form.ScaleSizeOnce();
  // The size of 300x200 becomes 450x300 after the first ScaleSizeOnce; the second call leaves it
  // unchanged.
  EXPECT_EQ(form.size(), QSize(450, 300));

  TVQForm fixed;
  // A form marked as not scaled keeps its fixed 200x100 even at 144 pixels per inch.
  fixed.SetScaled(false);
  fixed.setFixedSize(200, 100);
  fixed.ensurePolished();
  fixed.ScaleSizeOnce();
  EXPECT_EQ(fixed.size(), QSize(200, 100));
}

TEST_F(VQFormsTest, ShowModalKeepsTheFormInTheModalList) {
  TVQForm form;
  QList<TVQForm*> seen;
  bool modal = false;
  QTimer::singleShot(0, &form, [&] {
    seen = ModalForms();
    modal = form.IsModal();
    form.done(QDialog::Accepted);
  });
  // ShowModal returns the code passed to done. Inside the loop the form is the only entry in
  // ModalForms and IsModal is true; both are cleared once the loop ends.
  EXPECT_EQ(form.ShowModal(), int(QDialog::Accepted));
  EXPECT_EQ(seen, QList<TVQForm*>{&form});
  EXPECT_TRUE(modal);
  EXPECT_FALSE(form.IsModal());
  EXPECT_TRUE(ModalForms().isEmpty());
}

TEST_F(VQFormsTest, MinimisingAModalFormMinimisesAndLaterRestoresTheApplication) {
  QWidget mainForm;
  mainForm.show();
  SetApplicationMainForm(&mainForm);
  SetApplicationTitle(QStringLiteral("Korvane - Install"));
  TVQForm progress(&mainForm);
  // The minimise button hint is what lets minimising this modal form minimise the application; the
  // next test, which has no such hint, leaves the main form alone.
  progress.setWindowFlag(Qt::WindowMinimizeButtonHint);
  bool applicationMinimized = false;
  QString titleWhileMinimized;
  QTimer::singleShot(0, &progress, [&] {
    progress.setWindowState(Qt::WindowMinimized);
    applicationMinimized = IsApplicationMinimized();
    // The title is replaced only while the application is minimised, which is checked again after
    // the loop with the text that is ignored.
    SetApplicationTitleIfMinimized(QStringLiteral("42% - Install"));
    titleWhileMinimized = GetApplicationTitle();
    progress.done(QDialog::Rejected);
  });
  progress.ShowModal();
  EXPECT_TRUE(applicationMinimized);
  // Once the loop ends, the main form is restored, MinimizedApplication is false and the original
  // title is back.
  EXPECT_FALSE(progress.MinimizedApplication());
  EXPECT_EQ(titleWhileMinimized, QStringLiteral("42% - Install"));
  EXPECT_FALSE(mainForm.isMinimized());
  EXPECT_EQ(GetApplicationTitle(), QStringLiteral("Korvane - Install"));
  // Not minimised: the title stays.
  SetApplicationTitleIfMinimized(QStringLiteral("ignored"));
  EXPECT_EQ(GetApplicationTitle(), QStringLiteral("Korvane - Install"));
}

TEST_F(VQFormsTest, AFormWithoutMinimiseButtonLeavesTheApplicationAlone) {
  QWidget mainForm;
  mainForm.show();
  SetApplicationMainForm(&mainForm);
  TVQForm dialog(&mainForm);
  QTimer::singleShot(0, &dialog, [&] {
    dialog.setWindowState(Qt::WindowMinimized);
    dialog.done(QDialog::Rejected);
  });
  dialog.ShowModal();
  EXPECT_FALSE(mainForm.isMinimized());
}

TEST(VQForms, MainApplicationHandleIsSetAtStartUp) {
  // This plain TEST bypasses the fixture, so it finalizes first: with the handle unset,
  // MainApplicationHandle throws an Exception carrying that message.
  FinalizeVQForms();
  try {
    MainApplicationHandle();
    ADD_FAILURE() << "no exception before start-up";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("MainApplicationHandle not set"));
  }
  InitializeVQForms();
  // After InitializeVQForms the handle is the QCoreApplication instance; the closing
  // FinalizeVQForms leaves the module as the test found it.
  EXPECT_EQ(MainApplicationHandle(), QCoreApplication::instance());
  FinalizeVQForms();
}

}  // namespace
