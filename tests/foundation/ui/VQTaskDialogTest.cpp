/*
 * Tests for the task dialog component, driven in two ways: by running Execute with a callback that
 * acts on the shown dialog, or by tying a message recorder to the component so property changes
 * can be read back as window messages. The recorder gets tied to the component through the
 * component's static dialog callback. After that, each setter's message lands in the recorder's
 * list in the order sent. Tests that call Execute must register their whenShown action first, or
 * nothing would press a button.
 */
#include "foundation/ui/VQTaskDialog.h"

#include "foundation/base/WindowMessage.h"
#include "foundation/ui/HtmlLabel.h"
#include "tests/foundation/ui/WhenShown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace {

// Stands in for the shown dialog: records the messages it gets.
class RecordingWindow : public QObject {
 public:
  // Each entry is the message id, its wParam and its lParam, in arrival order.
  QList<std::tuple<int, qintptr, QVariant>> messages;

 protected:
  bool event(QEvent* event) override {
    // Window messages are consumed and recorded; any other event falls through to QObject so
    // normal object handling still works.
    if (const WindowMessageEvent* message = AsWindowMessage(event)) {
      messages.append({message->Message(), message->WParam(), message->LParam()});
      return true;
    }
    return QObject::event(event);
  }
};

// Makes the recorder the component's known dialog window.
void attach(TVQTaskDialog& component, RecordingWindow& window) {
  // Sends the constructed notification with the component as reference data, which makes the
  // component treat the recorder as its live dialog.
  TVQTaskDialog::DialogCallback(&window, TDN_DIALOG_CONSTRUCTED, 0, {}, &component);
}

// Fixes the dialog type so each test passes only the action to run on the shown
// TVQCustomTaskDialog.
void whenShown(std::function<void(TVQCustomTaskDialog*)> action) {
  testsupport::whenShown<TVQCustomTaskDialog>(std::move(action));
}

TEST(TVQTaskDialog, AFreshComponentShowsOneOkAndNoIcon) {
  TVQTaskDialog component;
  // Pins the default flag set as a raw number rather than flag by flag.
  EXPECT_EQ(component.Flags().Bits(), 16449u);
  QStringList captions;
  bool iconHidden = false;
  whenShown([&](TVQCustomTaskDialog* dialog) {
    for (QPushButton* button : dialog->PushButtons()) captions << button->text();
    iconHidden = dialog->MainIconImage()->isHidden();
    // Id 1 is the OK common button, so Execute counts this as a positive result.
    dialog->FindButton(1)->click();
  });
  EXPECT_TRUE(component.Execute());
  EXPECT_EQ(captions, (QStringList{QStringLiteral("OK")}));
  EXPECT_TRUE(iconHidden);
  EXPECT_EQ(component.ButtonResult(), 1);
}

TEST(TVQTaskDialog, ButtonsAreNumberedFrom200AndKeepTheDefaultInTheRecord) {
  TVQTaskDialog component;
  TVQTaskDlgButton* first = component.Buttons().Add();
  TVQTaskDlgButton* second = component.Buttons().Add();
  EXPECT_EQ(first->ButtonId, 200);
  EXPECT_EQ(second->ButtonId, 201);
  // Setting one button as default writes its id into the shared config record.
  second->SetIsDefault(true);
  EXPECT_EQ(component.Config().defaultButton, 201);
  first->SetIsDefault(false);  // not the default: nothing changes
  EXPECT_EQ(component.Config().defaultButton, 201);
  EXPECT_TRUE(second->IsDefault());
  second->SetIsDefault(false);
  // Clearing the current default resets the record to 0, meaning no default button.
  EXPECT_EQ(component.Config().defaultButton, 0);
  // The counter is never reset.
  component.Buttons().Clear();
  EXPECT_EQ(component.Buttons().Add()->ButtonId, 202);
  // Radio buttons have their own numbering, starting at 300.
  EXPECT_EQ(component.RadioButtons().Add()->ButtonId, 300);
}

TEST(TVQTaskDialog, TheMainIconIsTheKindPlus100UnlessAnIconHandleIsUsed) {
  TVQTaskDialog component;
  RecordingWindow window;
  attach(component, window);
  component.SetMainIcon(tdiError);
  // The tdiError kind plus 100 gives 103, and the same value is sent to the attached window as an
  // update-icon message.
  EXPECT_EQ(component.Config().mainIcon, 103);
  ASSERT_EQ(window.messages.size(), 1);
  EXPECT_EQ(window.messages.at(0), std::make_tuple(int(TDM_UPDATE_ICON), qintptr(0), QVariant(103)));

  TVQTaskDialog handles;
  // With the icon-handle flag set, the kind is ignored and stays blank, and the config value stays
  // 0.
  handles.SetFlags(handles.Flags() + TLMDTaskDialogFlags{tdfUseHiconMain});
  handles.SetMainIcon(tdiError);
  EXPECT_EQ(handles.MainIcon(), tdiBlank);
  EXPECT_EQ(handles.Config().mainIcon, 0);
}

TEST(TVQTaskDialog, PropertyChangesReachTheShownDialogAsMessages) {
  TVQTaskDialog component;
  // With no dialog attached, sending returns -1 instead of a message result.
  EXPECT_EQ(component.SendToDialog(TDM_CLICK_BUTTON, 1), -1);  // no dialog yet
  RecordingWindow window;
  attach(component, window);
  component.ProgressBar().SetState(tdpsError);
  EXPECT_EQ(component.ProgressBar().State(), tdpsError);
  component.ProgressBar().SetMax(200);
  component.SetContent(QStringLiteral("Neu"));
  component.SetContent(QStringLiteral("Neu"));  // unchanged: nothing sent
  TVQTaskDlgButton* button = component.Buttons().Add();
  button->SetEnabled(false);
  button->Click();
  EXPECT_EQ(window.messages,
            (QList<std::tuple<int, qintptr, QVariant>>{
                {TDM_SET_PROGRESS_BAR_STATE, 2, QVariant()},
                {TDM_SET_PROGRESS_BAR_RANGE, 0, QVariant(qlonglong(200 << 16))},
                {TDM_SET_ELEMENT_TEXT, TDE_CONTENT, QVariant(QStringLiteral("Neu"))},
                {TDM_ENABLE_BUTTON, 200, QVariant(qlonglong(0))},
                {TDM_CLICK_BUTTON, 200, QVariant()},
            }));
  window.messages.clear();
  // ApplyState resends the whole bar in this fixed order: marquee, range, position, then state.
  component.ProgressBar().ApplyState();
  QList<int> order;
  for (const auto& message : window.messages) order << std::get<0>(message);
  EXPECT_EQ(order, (QList<int>{TDM_SET_PROGRESS_BAR_MARQUEE, TDM_SET_PROGRESS_BAR_RANGE, TDM_SET_PROGRESS_BAR_POS,
                               TDM_SET_PROGRESS_BAR_STATE}));
}

TEST(TVQTaskDialog, AClickHandlerCanKeepTheDialogOpen) {
  TVQTaskDialog component;
  component.SetCommonButtons({});
  TVQTaskDlgButton* check = component.Buttons().Add();
  check->Caption = QStringLiteral("Prüfen");
  int checks = 0;
  check->OnClick = [&](QObject* sender, bool& noClose) {
    EXPECT_EQ(sender, &component);
    ++checks;
    // noClose set by the handler stops this click from ending the dialog.
    noClose = true;
  };
  TVQTaskDlgButton* done = component.Buttons().Add();
  done->Caption = QStringLiteral("Fertig");
  // Set before Execute, so the disabled state has to be applied when the dialog is created.
  done->SetEnabled(false);  // reaches the dialog once it is created
  bool startedDisabled = false;
  whenShown([&](TVQCustomTaskDialog* dialog) {
    startedDisabled = !dialog->FindButton(201)->isEnabled();
    check->Click();
    EXPECT_TRUE(dialog->isVisible());
    done->SetEnabled(true);
    done->Click();
  });
  EXPECT_TRUE(component.Execute());
  EXPECT_TRUE(startedDisabled);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(component.ButtonResult(), 201);
}

TEST(TVQTaskDialog, ExecuteIsFalseForCancelAndForAFailure) {
  TVQTaskDialog component;
  component.SetCommonButtons({tdcbOk, tdcbCancel});
  whenShown([](TVQCustomTaskDialog* dialog) { dialog->FindButton(2)->click(); });
  EXPECT_FALSE(component.Execute());
  EXPECT_EQ(component.ButtonResult(), 2);

  component.OnCommonButtonClick = [](QObject*, TLMDTaskDialogCommonButton, bool&) {
    // The exception must not escape Execute; it reports false instead, or EXPECT_FALSE would never
    // run.
    throw std::runtime_error("handler failed");
  };
  whenShown([](TVQCustomTaskDialog* dialog) { dialog->FindButton(1)->click(); });
  EXPECT_FALSE(component.Execute());
}

TEST(TVQTaskDialog, ElementTextsSetWhileShownChangeTheDialog) {
  TVQTaskDialog component;
  component.SetMainInstruction(QStringLiteral("Alt"));
  QString shown;
  // OnCreated fires while the dialog is being built, so the new text has to reach the label that
  // is already shown.
  component.OnCreated = [&](QObject*) { component.SetMainInstruction(QStringLiteral("Neu")); };
  whenShown([&](TVQCustomTaskDialog* dialog) {
    shown = dialog->MainInstructionLabel()->PlainText();
    dialog->FindButton(1)->click();
  });
  component.Execute();
  EXPECT_EQ(shown, QStringLiteral("Neu"));
}

}  // namespace
