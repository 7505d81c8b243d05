#pragma once
// The task dialog form: every message box and task dialog of the system is drawn by this form,
// never by a dialog of the platform.
//
// VQTaskDialogIndirect takes a configuration record (the fields of the common task-dialog
// configuration), shows TVQCustomTaskDialog modally and gives back the button clicked, the radio
// button chosen and the state of the check box. The form talks back only through the record's
// callback (notifications) and takes the task-dialog messages while it is shown, as window
// messages (foundation/base/WindowMessage.h).

#include "foundation/ui/VQForms.h"

#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <exception>
#include <functional>
#include <vector>

class HtmlLabel;
class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QCheckBox;
class QCommandLinkButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QTextEdit;
class QToolButton;

// Flags of the configuration record (bit values of the common task dialog).
enum : quint32 {
  TDF_ENABLE_HYPERLINKS = 0x0001,  // not consulted: labels always show links
  TDF_USE_HICON_MAIN = 0x0002,
  TDF_USE_HICON_FOOTER = 0x0004,
  TDF_ALLOW_DIALOG_CANCELLATION = 0x0008,
  TDF_USE_COMMAND_LINKS = 0x0010,
  TDF_USE_COMMAND_LINKS_NO_ICON = 0x0020,
  TDF_EXPAND_FOOTER_AREA = 0x0040,
  TDF_EXPANDED_BY_DEFAULT = 0x0080,
  TDF_VERIFICATION_FLAG_CHECKED = 0x0100,
  TDF_SHOW_PROGRESS_BAR = 0x0200,
  TDF_SHOW_MARQUEE_PROGRESS_BAR = 0x0400,
  TDF_CALLBACK_TIMER = 0x0800,
  TDF_POSITION_RELATIVE_TO_WINDOW = 0x1000,
  TDF_RTL_LAYOUT = 0x2000,  // not supported
  TDF_NO_DEFAULT_RADIO_BUTTON = 0x4000,
  TDF_CAN_BE_MINIMIZED = 0x8000,
};

// Common buttons of the record.
enum : quint32 {
  TDCBF_OK_BUTTON = 0x01,
  TDCBF_YES_BUTTON = 0x02,
  TDCBF_NO_BUTTON = 0x04,
  TDCBF_CANCEL_BUTTON = 0x08,
  TDCBF_RETRY_BUTTON = 0x10,
  TDCBF_CLOSE_BUTTON = 0x20,
};

// Icon numbers of the main and footer icon fields (the task dialog component's icon kind + 100).
// 0, 100 and 105 show no icon.
enum : int {
  TD_ICON_BLANK = 100,
  TD_ICON_WARNING = 101,
  TD_ICON_QUESTION = 102,
  TD_ICON_ERROR = 103,
  TD_ICON_INFORMATION = 104,
  TD_ICON_BLANK_AGAIN = 105,
  TD_ICON_SHIELD = 106,
};

// Notifications to the callback.
enum : int {
  TDN_CREATED = 0,
  TDN_NAVIGATED = 1,
  TDN_BUTTON_CLICKED = 2,
  TDN_HYPERLINK_CLICKED = 3,
  TDN_TIMER = 4,
  TDN_DESTROYED = 5,
  TDN_RADIO_BUTTON_CLICKED = 6,
  TDN_DIALOG_CONSTRUCTED = 7,
  TDN_VERIFICATION_CLICKED = 8,
  TDN_HELP = 9,
  TDN_EXPANDO_BUTTON_CLICKED = 10,
};

// Messages the shown dialog takes (WM_USER + 101 ... 116).
enum : int {
  TDM_NAVIGATE_PAGE = 1125,  // lParam: TTaskDialogConfig
  TDM_CLICK_BUTTON = 1126,
  TDM_SET_MARQUEE_PROGRESS_BAR = 1127,  // ignored
  TDM_SET_PROGRESS_BAR_STATE = 1128,    // ignored
  TDM_SET_PROGRESS_BAR_RANGE = 1129,
  TDM_SET_PROGRESS_BAR_POS = 1130,
  TDM_SET_PROGRESS_BAR_MARQUEE = 1131,  // ignored
  TDM_SET_ELEMENT_TEXT = 1132,          // lParam: QString
  TDM_CLICK_RADIO_BUTTON = 1134,
  TDM_ENABLE_BUTTON = 1135,
  TDM_ENABLE_RADIO_BUTTON = 1136,
  TDM_CLICK_VERIFICATION = 1137,
  TDM_UPDATE_ELEMENT_TEXT = 1138,  // ignored
  TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE = 1139,
  TDM_UPDATE_ICON = 1140,  // lParam: the icon number, or a QIcon with the handle flag
};

// Elements of TDM_SET_ELEMENT_TEXT.
enum : int { TDE_CONTENT = 0, TDE_EXPANDED_INFORMATION = 1, TDE_FOOTER = 2, TDE_MAIN_INSTRUCTION = 3 };

// Results of VQTaskDialogIndirect.
inline constexpr qint32 S_OK = 0;
inline constexpr qint32 E_FAIL = qint32(0x80004005u);
inline constexpr qint32 E_OUTOFMEMORY = qint32(0x8007000Eu);

struct TTaskDialogButton {
  int id = 0;
  QString text;
};

// The callback: dialog window, notification, wParam, lParam, callback data -> result, of which
// only the low byte counts.
using TTaskDialogCallback =
    std::function<qint32(QObject* dialog, int notification, qintptr wParam, const QVariant& lParam, void* data)>;

// The configuration record. An empty text is an absent one.
struct TTaskDialogConfig {
  QWidget* parent = nullptr;
  quint32 flags = 0;
  quint32 commonButtons = 0;
  QString windowTitle;
  int mainIcon = 0;
  QIcon mainIconHandle;  // with TDF_USE_HICON_MAIN
  QString mainInstruction;
  QString content;
  std::vector<TTaskDialogButton> buttons;
  int defaultButton = 0;
  std::vector<TTaskDialogButton> radioButtons;
  int defaultRadioButton = 0;
  QString verificationText;
  QString expandedInformation;
  QString expandedControlText;
  QString collapsedControlText;
  int footerIcon = 0;
  QIcon footerIconHandle;  // with TDF_USE_HICON_FOOTER
  QString footer;
  TTaskDialogCallback callback;
  void* callbackData = nullptr;
  int width = 0;  // the form's width in pixels; 0 lets the form choose
};
Q_DECLARE_METATYPE(TTaskDialogConfig)

// Shows the task dialog for the record; gives S_OK, or E_OUTOFMEMORY when anything failed (the out
// values are then not written). button: the identifier of the last button clicked, 0 when none;
// radioButton: the position (from 0) of the checked radio button, 0 when none; verificationChecked:
// the check box's state.
qint32 VQTaskDialogIndirect(const TTaskDialogConfig& config, int* button, int* radioButton, bool* verificationChecked);

// Every CR LF pair, then every remaining CR, becomes "<br>"; a lone LF stays.
QString TaskDialogLineBreaksToHtml(const QString& text);

class TVQCustomTaskDialog : public TVQForm {
  Q_OBJECT
 public:
  explicit TVQCustomTaskDialog(QWidget* owner = nullptr);
  ~TVQCustomTaskDialog() override;

  void SetConfig(const TTaskDialogConfig& config) { config_ = config; }
  const TTaskDialogConfig& Config() const { return config_; }
  // Builds (or, after a navigation, rebuilds) the form from the record.
  void BuildDialog();

  // The identifier of the last button clicked; 0 when none.
  int ButtonResult() const { return buttonResult_; }
  // The position of the first checked radio button in configured order; 0 when none.
  int RadioResult() const;
  bool VerificationChecked() const;
  // The exception a callback raised; the form closed, or was never shown, because of it.
  std::exception_ptr CallbackException() const { return callbackException_; }
  // Restarts the time the timer notifications count from.
  void ResetTickBase();

  // What Ctrl+C puts on the clipboard.
  QString ClipboardText() const;
  void CopyToClipboard();

  // The controls, for those who drive the form.
  QAbstractButton* FindButton(int id) const;  // a custom button, else a common one
  QRadioButton* FindRadioButton(int id) const;
  QList<QPushButton*> PushButtons() const;     // common and custom, left to right
  QList<QCommandLinkButton*> CommandLinks() const;
  HtmlLabel* MainInstructionLabel() const { return mainInstruction_; }
  HtmlLabel* ContentLabel() const { return content_; }
  HtmlLabel* FooterLabel() const { return footerLabel_; }
  QLabel* MainIconImage() const { return mainIcon_; }
  QTextEdit* ExpandedInformationEdit() const { return expandedEdit_; }
  QToolButton* Expander() const { return expander_; }
  QCheckBox* VerificationCheckBox() const { return verification_; }
  QProgressBar* ProgressBar() const { return progressBar_; }
  QTimer* CallbackTimer() { return &timer_; }

 protected:
  virtual void DoCreated();
  virtual void DoNavigated();
  virtual void DoDialogConstructed();
  virtual void DoRadioButtonClicked(int id);
  virtual void DoButtonClicked(int id);
  virtual void DoTimer();
  virtual void DoHyperlinkClicked(const QString& link);
  virtual void DoExpandButtonClicked();
  virtual void BuildRadioButtons();
  virtual void BuildProgressBar();
  virtual void BuildContent();
  virtual void BuildMainInstruction();

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct IdButton {
    QAbstractButton* button;
    int id;
  };
  // A control of the content column with the spacer above it: the gap it keeps below the control
  // shown before it, and the gap it leaves below itself.
  struct ColumnGap {
    QWidget* widget;
    QSpacerItem* gap;
    int leading;
    int trailing;
  };

  qint32 notify(int notification, qintptr wParam = 0, const QVariant& lParam = {});
  qintptr handleMessage(int message, qintptr wParam, const QVariant& lParam);
  void navigate(const TTaskDialogConfig& config);
  void retireControls();
  void applyWindowSettings();
  // The width the window frame adds to the client area; 0 while the system does not tell it.
  int frameWidth();
  void placeWindow();
  void buildCommonButtons();
  void buildCustomButtons();
  void buildCommandLinks();
  void buildMainIcon();
  void buildFooterIcon();
  void buildExpander();
  void showExpanderState();
  void buildVerification();
  void buildFooter();
  void buildExpandedInformation();
  void updateExpandedInformation();
  void layoutColumnGaps();
  void fitHeight();
  QPushButton* addPushButton(const QString& caption, int id, bool isDefault);
  QAbstractButton* findIn(const QList<IdButton>& list, int id) const;
  QIcon iconOf(int number, const QIcon& handle, bool useHandle, bool large) const;
  bool useCommandLinks() const;

  TTaskDialogConfig config_;
  int buttonResult_ = 0;
  qint64 tickBase_ = 0;
  bool built_ = false;
  bool expanded_ = false;
  std::exception_ptr callbackException_;
  QTimer timer_;

  QWidget* contentArea_ = nullptr;
  QLabel* mainIcon_ = nullptr;
  HtmlLabel* mainInstruction_ = nullptr;
  HtmlLabel* content_ = nullptr;
  QTextEdit* expandedEdit_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QWidget* radioBox_ = nullptr;
  QWidget* linkBox_ = nullptr;
  QBoxLayout* column_ = nullptr;
  QList<ColumnGap> columnGaps_;
  QSpacerItem* columnEnd_ = nullptr;
  QWidget* buttonPanel_ = nullptr;
  QBoxLayout* buttonRow_ = nullptr;
  QToolButton* expander_ = nullptr;
  QCheckBox* verification_ = nullptr;
  QHBoxLayout* verificationRow_ = nullptr;
  QWidget* footerPanel_ = nullptr;
  QLabel* footerIcon_ = nullptr;
  HtmlLabel* footerLabel_ = nullptr;
  QWidget* expandedFooterPanel_ = nullptr;

  QList<IdButton> commonButtons_;
  QList<IdButton> customButtons_;
  QList<IdButton> radioButtons_;
  QList<QPointer<QWidget>> retired_;
};
