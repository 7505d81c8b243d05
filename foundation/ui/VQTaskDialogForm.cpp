/*
 * Runs a task dialog built from Qt widgets. VQTaskDialogIndirect creates a TVQCustomTaskDialog,
 * hands it the config, builds it, runs it modally and reads back the button, radio and
 * verification results. The constructor lays out the fixed frame once: a content row holding the
 * main icon and a column of controls, then a button panel, a footer panel and a panel for expanded
 * information in the footer. BuildDialog fills that frame from config_ on the first show and again
 * on every navigation, after retireControls has taken the previous buttons out. Every callback
 * goes through notify, which catches exceptions, keeps the first one and ends the dialog. Window
 * messages arrive as events and are dispatched by handleMessage, and fitHeight resizes the form
 * after each change.
 */
#include "foundation/ui/VQTaskDialogForm.h"

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/Graphics.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/HtmlLabel.h"
#include "foundation/ui/NamedPictures.h"
#include "foundation/ui/_4Theming.h"
#include "foundation/ui/_4forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCommandLinkButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// kMargin pads the content row and the panels. kSpacing is the usual gap between controls in the
// column.
constexpr int kMargin = 10;
constexpr int kSpacing = 13;
// Radio buttons stand this far apart and leave this much below the last of them.
constexpr int kRadioGap = 5;
// Command links start this far below what stands above them.
constexpr int kLinkGap = 20;
// The button panel starts this far below the content column (or below the command links).
constexpr int kPanelGap = 20 + kSpacing;
// Background of every TaskDialogPanel, set through the palette by paintBackground.
const QColor kPanelColour(240, 240, 240);

// bit is tested against config_.commonButtons, caption goes through TranslateWide, and id is what
// a click reports as the button result.
struct CommonButton {
  quint32 bit;
  const char16_t* caption;
  int id;
};

// The common buttons in the order they are examined and placed from the right: Close first, so
// that they read OK, Yes, No, Cancel, Retry, Close from left to right. Close answers 3.
const CommonButton kCommonButtons[] = {
    {TDCBF_CLOSE_BUTTON, u"!!Schließen", 3},
    {TDCBF_RETRY_BUTTON, u"!!&Wiederholen", 4},
    {TDCBF_CANCEL_BUTTON, u"!!Abbrechen", 2},
    {TDCBF_NO_BUTTON, u"!!&Nein", 7},
    {TDCBF_YES_BUTTON, u"!!&Ja", 6},
    {TDCBF_OK_BUTTON, u"OK", 1},
};


// Without autoFillBackground the Window colour of the palette is not painted behind the widget, so
// both calls are needed.
void paintBackground(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

// A grey panel with a line along its top, as the button and footer areas of the dialog are.
class TaskDialogPanel : public QWidget {
 public:
  // topLine_ decides whether paintEvent draws the separator line.
  explicit TaskDialogPanel(QWidget* parent, bool topLine) : QWidget(parent), topLine_(topLine) {
    paintBackground(this, kPanelColour);
  }

 protected:
  // The line is drawn after the base paint so it lies over the filled background; width() - 1 ends
  // it on the last pixel column.
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (!topLine_) return;
    QPainter painter(this);
    painter.setPen(QColor(0xDF, 0xDF, 0xDF));
    painter.drawLine(0, 0, width() - 1, 0);
  }

 private:
  bool topLine_;
};

// Takes the widget out of the layout or any layout nested in it.
bool removeFromLayout(QLayout* layout, QWidget* widget) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == widget) {
      // Deleting the taken item frees only the layout's wrapper. The widget keeps its parent and
      // lives on, and the search stops at the first match.
      delete layout->takeAt(i);
      return true;
    }
    if (item->layout() != nullptr && removeFromLayout(item->layout(), widget)) return true;
  }
  return false;
}

// Only the parent's own layout and the layouts nested in it are searched. A widget with no parent,
// or whose parent has no layout, is left untouched.
void removeFromLayout(QWidget* widget) {
  if (QWidget* parent = widget->parentWidget(); parent != nullptr && parent->layout() != nullptr)
    removeFromLayout(parent->layout(), widget);
}

}  // namespace

// CRLF pairs are replaced before lone CRs so that a pair yields one break, not two: "a\r\nb\rc"
// becomes "a<br>b<br>c". A lone "\n" is left unchanged.
QString TaskDialogLineBreaksToHtml(const QString& text) {
  QString html = text;
  html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  html.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
  return html;
}

// Each output pointer may be null and is then skipped. Any exception, including a callback's
// rethrown one, returns E_OUTOFMEMORY with no output written.
qint32 VQTaskDialogIndirect(const TTaskDialogConfig& config, int* button, int* radioButton, bool* verificationChecked) {
  try {
    // The owner is the form the parent window belongs to.
    QWidget* owner = config.parent != nullptr ? config.parent->window() : nullptr;
    // The dialog is owned here and freed on return, after its results have been read.
    auto dialog = std::make_unique<TVQCustomTaskDialog>(owner);
    const auto raiseCallbackFailure = [&dialog] {
      if (dialog->CallbackException()) std::rethrow_exception(dialog->CallbackException());
    };
    dialog->SetConfig(config);
    dialog->BuildDialog();
    // A callback that failed while the dialog was built leaves a dialog half made: never shown.
    raiseCallbackFailure();
    // The tick base is reset just before the modal loop, so the first timer notification counts
    // from the showing and not from the building.
    dialog->ResetTickBase();
    dialog->ShowModal();
    // A callback that failed inside the modal loop has already closed the dialog through done(0)
    // in notify. Its exception is raised here before any result is written.
    raiseCallbackFailure();
    if (verificationChecked != nullptr) *verificationChecked = dialog->VerificationChecked();
    if (button != nullptr) *button = dialog->ButtonResult();
    if (radioButton != nullptr) *radioButton = dialog->RadioResult();
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// Creates every permanent control once. BuildDialog later only shows, hides, fills and moves them,
// and adds the per-page buttons.
TVQCustomTaskDialog::TVQCustomTaskDialog(QWidget* owner) : TVQForm(owner) {
  // Sizes are computed at the screen's pixels per inch already.
  SetScaled(false);
  paintBackground(this, ColorFromBgr(ColorToRGB(clWindow)));
  // A 1 ms timer drives DoTimer. It runs only while TDF_CALLBACK_TIMER is set, because BuildDialog
  // starts or stops it on each build.
  timer_.setInterval(1);
  connect(&timer_, &QTimer::timeout, this, &TVQCustomTaskDialog::DoTimer);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The layout does not impose a size on the form; fitHeight sets a fixed size itself.
  outer->setSizeConstraint(QLayout::SetNoConstraint);

  contentArea_ = new QWidget(this);
  auto* contentRow = new QHBoxLayout(contentArea_);
  // The column starts a margin right of the main icon, or two margins from the edge without one;
  // the gap below it is the column's own.
  contentRow->setContentsMargins(kMargin, kMargin, kMargin, 0);
  contentRow->setSpacing(0);
  mainIcon_ = new QLabel(contentArea_);
  mainIcon_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  contentRow->addWidget(mainIcon_, 0, Qt::AlignTop);
  contentRow->addSpacing(kMargin);
  column_ = new QVBoxLayout();
  column_->setSpacing(0);
  contentRow->addLayout(column_, 1);

  mainInstruction_ = new HtmlLabel(contentArea_);
  QFont instructionFont = mainInstruction_->font();
  instructionFont.setFamily(GetUIFontName());
  instructionFont.setPointSize(11);
  mainInstruction_->setFont(instructionFont);
  QPalette instructionPalette = mainInstruction_->palette();
  instructionPalette.setColor(QPalette::WindowText, ColorFromBgr(ColorToRGB(clHotLight)));
  mainInstruction_->setPalette(instructionPalette);
  content_ = new HtmlLabel(contentArea_);
  expandedEdit_ = new QTextEdit(contentArea_);
  expandedEdit_->setReadOnly(true);
  expandedEdit_->setFixedHeight(200);
  expandedEdit_->setLineWrapMode(QTextEdit::NoWrap);
  expandedEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  expandedEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  progressBar_ = new QProgressBar(contentArea_);
  progressBar_->setTextVisible(false);
  progressBar_->hide();
  radioBox_ = new QWidget(contentArea_);
  auto* radios = new QVBoxLayout(radioBox_);
  radios->setContentsMargins(8, 0, 0, 0);
  radios->setSpacing(kRadioGap);
  linkBox_ = new QWidget(contentArea_);
  auto* links = new QVBoxLayout(linkBox_);
  links->setContentsMargins(0, 0, 0, 0);
  links->setSpacing(0);
  // Each entry holds a widget, its gap spacer (filled in below), the gap it wants above itself and
  // the gap it leaves below itself. For example, the progress bar wants 13 above and leaves 13
  // below, while the link box wants 20 above.
  const ColumnGap column[] = {
      {mainInstruction_, nullptr, 0, 0}, {content_, nullptr, kSpacing, 0},
      {expandedEdit_, nullptr, kSpacing, 0}, {progressBar_, nullptr, kSpacing, kSpacing},
      {radioBox_, nullptr, 0, kRadioGap}, {linkBox_, nullptr, kLinkGap, 0},
  };
  // The entry is a copy so its gap can be set. Each spacer stands directly above its widget and
  // starts at zero height until layoutColumnGaps sizes it.
  for (ColumnGap entry : column) {
    entry.gap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column_->addItem(entry.gap);
    column_->addWidget(entry.widget);
    columnGaps_.append(entry);
  }
  // columnEnd_ separates the column from the button panel. The stretch after it takes up any spare
  // height.
  columnEnd_ = new QSpacerItem(0, kPanelGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column_->addItem(columnEnd_);
  column_->addStretch(1);
  outer->addWidget(contentArea_);

  buttonPanel_ = new TaskDialogPanel(this, true);
  auto* panelRow = new QHBoxLayout(buttonPanel_);
  // Panel margins are scaled from 96 pixels per inch. At 192, halfGap is 40 / 2 = 20 and buttonGap
  // is 10.
  const int halfGap = MulDiv(20, ScreenPixelsPerInch(), 96) / 2;
  // Push buttons stand this far apart and the last this far from the right edge.
  const int buttonGap = MulDiv(5, ScreenPixelsPerInch(), 96);
  panelRow->setContentsMargins(kMargin, halfGap, buttonGap, halfGap);
  panelRow->setSpacing(buttonGap);
  auto* leftColumn = new QVBoxLayout();
  leftColumn->setSpacing(5);
  expander_ = new QToolButton(buttonPanel_);
  expander_->setAutoRaise(true);
  expander_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(expander_, &QToolButton::clicked, this, [this] { DoExpandButtonClicked(); });
  verification_ = new QCheckBox(buttonPanel_);
  leftColumn->addWidget(expander_, 0, Qt::AlignLeft);
  // The check box stands two pixels right of the expander.
  verificationRow_ = new QHBoxLayout();
  verificationRow_->addWidget(verification_, 0, Qt::AlignLeft);
  leftColumn->addLayout(verificationRow_);
  panelRow->addLayout(leftColumn);
  panelRow->addStretch(1);
  // buttonRow_ sits right of a stretch, so the push buttons gather at the right edge.
  buttonRow_ = new QHBoxLayout();
  buttonRow_->setSpacing(buttonGap);
  panelRow->addLayout(buttonRow_);
  outer->addWidget(buttonPanel_);

  footerPanel_ = new TaskDialogPanel(this, true);
  auto* footerRow = new QHBoxLayout(footerPanel_);
  footerRow->setContentsMargins(kMargin, halfGap, kMargin, halfGap);
  footerRow->setSpacing(kMargin);
  footerIcon_ = new QLabel(footerPanel_);
  footerIcon_->setFixedSize(16, 16);
  footerLabel_ = new HtmlLabel(footerPanel_);
  footerRow->addWidget(footerIcon_, 0, Qt::AlignVCenter);
  footerRow->addWidget(footerLabel_, 1, Qt::AlignVCenter);
  outer->addWidget(footerPanel_);

  // This panel has no top line. It receives expandedEdit_ only when TDF_EXPAND_FOOTER_AREA is set.
  expandedFooterPanel_ = new TaskDialogPanel(this, false);
  auto* expandedFooter = new QVBoxLayout(expandedFooterPanel_);
  expandedFooter->setContentsMargins(kMargin, halfGap, kMargin, halfGap);
  expandedFooterPanel_->hide();
  outer->addWidget(expandedFooterPanel_);

  // Links in all three labels are reported as TDN_HYPERLINK_CLICKED, with the link text in lParam.
  for (HtmlLabel* label : {mainInstruction_, content_, footerLabel_})
    connect(label, &HtmlLabel::linkActivated, this, [this](const QString& link) { DoHyperlinkClicked(link); });
}

TVQCustomTaskDialog::~TVQCustomTaskDialog() = default;

// Without a callback every notification answers 0. The callback receives this dialog, the
// notification, both parameters and config_.callbackData.
qint32 TVQCustomTaskDialog::notify(int notification, qintptr wParam, const QVariant& lParam) {
  if (!config_.callback) return 0;
  try {
    return config_.callback(this, notification, wParam, lParam, config_.callbackData);
  } catch (...) {
    // No exception may cross the event loop: the first one ends the dialog and is raised again
    // when the modal loop has returned.
    if (!callbackException_) callbackException_ = std::current_exception();
    // During building the form is not yet visible, so nothing is closed. VQTaskDialogIndirect
    // checks for the stored exception after BuildDialog instead.
    if (isVisible()) done(0);
    return 0;
  }
}

// tickBase_ holds milliseconds from the context clock; DoTimer measures from it.
void TVQCustomTaskDialog::ResetTickBase() { tickBase_ = Context().Clock().nowMs(); }

// Either command-link flag switches the custom buttons from push buttons to command links.
bool TVQCustomTaskDialog::useCommandLinks() const {
  return (config_.flags & (TDF_USE_COMMAND_LINKS | TDF_USE_COMMAND_LINKS_NO_ICON)) != 0;
}

// The order matters. TDN_DIALOG_CONSTRUCTED comes first and a failure there skips the rest.
// Buttons are built before the width is fixed because the width grows to fit them. The width is
// fixed before BuildMainInstruction because that step can only widen it. The height is fitted once
// every control's visibility is settled, and TDN_CREATED is sent on every build, navigations
// included.
void TVQCustomTaskDialog::BuildDialog() {
  DoDialogConstructed();
  if (callbackException_) return;
  applyWindowSettings();
  buildCommonButtons();
  if (!config_.buttons.empty() && !useCommandLinks()) buildCustomButtons();
  buildMainIcon();
  if (useCommandLinks()) buildCommandLinks();
  linkBox_->setVisible(useCommandLinks() && !config_.buttons.empty());
  buildExpander();
  buildVerification();
  BuildRadioButtons();
  buildFooterIcon();

  // The form keeps its width across navigations and grows for its buttons and, up to the screen
  // less 100 pixels, for a main instruction on one line.
  // A configured width is the window's outer width, its frame included.
  int width = config_.width > 0 ? config_.width - frameWidth() : (built_ ? this->width() : ScaleValue(444));
  // Invalidation makes minimumSizeHint count the buttons just inserted.
  buttonPanel_->layout()->invalidate();
  width = std::max(width, buttonPanel_->minimumSizeHint().width());
  setFixedWidth(width);
  BuildMainInstruction();
  BuildContent();
  BuildProgressBar();
  footerPanel_->setVisible(!config_.footer.isEmpty());
  buildFooter();
  buildExpandedInformation();
  if ((config_.flags & TDF_CALLBACK_TIMER) != 0)
    timer_.start();
  else
    timer_.stop();
  // Captured before built_ is set, so only the first build places the window and later navigations
  // leave it where it stands.
  const bool firstBuild = !built_;
  built_ = true;
  fitHeight();
  if (firstBuild) placeWindow();
  DoCreated();
}

// winId forces the native window into existence so that windowHandle can report frame margins.
// Without a handle the frame counts as 0.
int TVQCustomTaskDialog::frameWidth() {
  // The frame is known once the window exists.
  winId();
  const QWindow* window = windowHandle();
  if (window == nullptr) return 0;
  const QMargins frame = window->frameMargins();
  return frame.left() + frame.right();
}

void TVQCustomTaskDialog::placeWindow() {
  // The toolkit centres a dialog on its owner; without the flag it goes to the middle of the
  // screen instead.
  if ((config_.flags & TDF_POSITION_RELATIVE_TO_WINDOW) != 0 && config_.parent != nullptr) return;
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // Centres inside the available area: a 500 x 300 form on a 1920 x 1040 area at the origin goes
  // to (710, 370).
  move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

// The close box and system menu come only with TDF_ALLOW_DIALOG_CANCELLATION, the minimize box
// only with TDF_CAN_BE_MINIMIZED.
void TVQCustomTaskDialog::applyWindowSettings() {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if ((config_.flags & TDF_ALLOW_DIALOG_CANCELLATION) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((config_.flags & TDF_CAN_BE_MINIMIZED) != 0) flags |= Qt::WindowMinimizeButtonHint;
  // setWindowFlags hides a visible widget, so the flags are changed only when they differ, and a
  // shown dialog is shown again afterwards.
  if (flags != windowFlags()) {
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown) show();
  }
  // A dialog with an owner is centred on it by the toolkit, one without on the screen.
  SetCaption(config_.windowTitle);
}

// With autoDefault off, focus never makes a button the default; only the configured defaultButton
// is. Width is at least 75 scaled pixels.
QPushButton* TVQCustomTaskDialog::addPushButton(const QString& caption, int id, bool isDefault) {
  auto* button = new QPushButton(caption, buttonPanel_);
  button->setMinimumWidth(ScaleValue(75));
  button->setAutoDefault(false);
  button->setDefault(isDefault);
  connect(button, &QPushButton::clicked, this, [this, id] { DoButtonClicked(id); });
  return button;
}

// With OK and Cancel set, Cancel is inserted at 0 and then OK at 0, so the row reads OK, Cancel.
// commonButtons_ keeps the examination order, Cancel before OK.
void TVQCustomTaskDialog::buildCommonButtons() {
  // Placed from the right: each new one goes left of those placed before.
  for (const CommonButton& common : kCommonButtons) {
    if ((config_.commonButtons & common.bit) == 0) continue;
    QPushButton* button = addPushButton(TranslateWide(QString::fromUtf16(common.caption)), common.id,
                                        config_.defaultButton == common.id);
    buttonRow_->insertWidget(0, button);
    commonButtons_.append({button, common.id});
  }
}

// Iterating in reverse while inserting at 0 and prepending keeps the config order both in the row
// and in customButtons_. Because this runs after buildCommonButtons, the custom buttons stand left
// of the common ones.
void TVQCustomTaskDialog::buildCustomButtons() {
  for (auto it = config_.buttons.rbegin(); it != config_.buttons.rend(); ++it) {
    QPushButton* button = addPushButton(it->text, it->id, it->id == config_.defaultButton);
    buttonRow_->insertWidget(0, button);
    customButtons_.prepend({button, it->id});
  }
}

// The text is split at its first line feed into caption and note: "Save\nKeeps changes" gives the
// caption "Save" and the note "Keeps changes". Links are appended to customButtons_ in config
// order, so FindButton and the click handlers treat them like push buttons.
void TVQCustomTaskDialog::buildCommandLinks() {
  auto* links = static_cast<QVBoxLayout*>(linkBox_->layout());
  for (const TTaskDialogButton& configured : config_.buttons) {
    const qsizetype lineFeed = configured.text.indexOf(QLatin1Char('\n'));
    const QString caption = lineFeed < 0 ? configured.text : configured.text.left(lineFeed);
    const QString note = lineFeed < 0 ? QString() : configured.text.mid(lineFeed + 1);
    auto* link = new QCommandLinkButton(caption, note, linkBox_);
    QFont linkFont = link->font();
    linkFont.setFamily(GetUIFontName());
    link->setFont(linkFont);
    if ((config_.flags & TDF_USE_COMMAND_LINKS_NO_ICON) != 0) link->setIcon(QIcon());
    link->setAutoDefault(false);
    link->setDefault(configured.id == config_.defaultButton);
    const int id = configured.id;
    connect(link, &QCommandLinkButton::clicked, this, [this, id] { DoButtonClicked(id); });
    links->addWidget(link);
    customButtons_.append({link, id});
  }
}

// When useHandle is set the handle is returned even if null. Unknown numbers give a null icon,
// which hides the label. large matters only for the shield picture.
QIcon TVQCustomTaskDialog::iconOf(int number, const QIcon& handle, bool useHandle, bool large) const {
  if (useHandle) return handle;
  QStyle* style = this->style();
  switch (number) {
    case TD_ICON_WARNING: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TD_ICON_QUESTION: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case TD_ICON_ERROR: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TD_ICON_INFORMATION: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case TD_ICON_SHIELD: return QIcon(TaskDialogShieldPicture(large));
    default: return {};
  }
}

void TVQCustomTaskDialog::buildMainIcon() {
  const QIcon icon = iconOf(config_.mainIcon, config_.mainIconHandle, (config_.flags & TDF_USE_HICON_MAIN) != 0, true);
  // Above 120 pixels per inch the 32-pixel icon is scaled; otherwise it stays 32.
  const int size = ScreenPixelsPerInch() > 120 ? ScaleValue(32) : 32;
  mainIcon_->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(size, size));
  mainIcon_->setFixedSize(size, size);
  mainIcon_->setVisible(!icon.isNull());
}

void TVQCustomTaskDialog::buildFooterIcon() {
  const QIcon icon =
      iconOf(config_.footerIcon, config_.footerIconHandle, (config_.flags & TDF_USE_HICON_FOOTER) != 0, false);
  const int size = ScreenPixelsPerInch() > 120 ? ScaleValue(16) : 16;
  footerIcon_->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(size, size));
  footerIcon_->setVisible(!icon.isNull());
}

// The expander shows only when there is expanded information, and expanded_ is reset from
// TDF_EXPANDED_BY_DEFAULT on each build.
void TVQCustomTaskDialog::buildExpander() {
  expander_->setVisible(!config_.expandedInformation.isEmpty());
  expanded_ = (config_.flags & TDF_EXPANDED_BY_DEFAULT) != 0;
  showExpanderState();
}

void TVQCustomTaskDialog::showExpanderState() {
  expander_->setArrowType(expanded_ ? Qt::DownArrow : Qt::RightArrow);
  expander_->setText(expanded_ ? config_.expandedControlText : config_.collapsedControlText);
}

void TVQCustomTaskDialog::buildVerification() {
  const bool shown = !config_.verificationText.isEmpty();
  verification_->setVisible(shown);
  // The check box stands two pixels right of the expander; without it the two pixels would still
  // count and push a full row of buttons off the margin.
  verificationRow_->setContentsMargins(shown ? 2 : 0, 0, 0, 0);
  verification_->setText(config_.verificationText);
  verification_->setChecked((config_.flags & TDF_VERIFICATION_FLAG_CHECKED) != 0);
}

// The radio checked first is the first one whose id equals defaultRadioButton, or else the first
// radio button. With TDF_NO_DEFAULT_RADIO_BUTTON none is checked. Earlier radios have already been
// removed by retireControls.
void TVQCustomTaskDialog::BuildRadioButtons() {
  radioBox_->setVisible(!config_.radioButtons.empty());
  const bool noDefault = (config_.flags & TDF_NO_DEFAULT_RADIO_BUTTON) != 0;
  QRadioButton* toCheck = nullptr;
  for (const TTaskDialogButton& configured : config_.radioButtons) {
    auto* radio = new QRadioButton(configured.text, radioBox_);
    const int id = configured.id;
    connect(radio, &QRadioButton::clicked, this, [this, id] { DoRadioButtonClicked(id); });
    radioBox_->layout()->addWidget(radio);
    radioButtons_.append({radio, id});
    if (!noDefault && toCheck == nullptr && id == config_.defaultRadioButton) toCheck = radio;
  }
  if (!noDefault && toCheck == nullptr && !radioButtons_.isEmpty())
    toCheck = static_cast<QRadioButton*>(radioButtons_.first().button);
  if (toCheck != nullptr) toCheck->setChecked(true);
}

// The width only grows. needed is the instruction's natural width plus 30, plus the icon width
// when the icon shows. With 700 and a 32-pixel icon that gives 762; on a 1920-wide screen the
// limit is 1820, so the width becomes max(current, 762).
void TVQCustomTaskDialog::BuildMainInstruction() {
  mainInstruction_->SetHtml(TaskDialogLineBreaksToHtml(config_.mainInstruction));
  mainInstruction_->setVisible(!config_.mainInstruction.isEmpty());
  // The instruction stays on one line as far as the screen allows.
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  // 1024 is assumed when no screen is known.
  const int limit = (screen != nullptr ? screen->availableGeometry().width() : 1024) - 100;
  int needed = mainInstruction_->NaturalWidth() + 3 * kMargin;
  if (mainIcon_->isVisibleTo(this) || !mainIcon_->isHidden()) needed += mainIcon_->width();
  // A hidden instruction needs nothing, so the width stays as it was.
  if (mainInstruction_->isHidden()) needed = 0;
  setFixedWidth(std::max(width(), std::min(needed, limit)));
}

void TVQCustomTaskDialog::BuildContent() {
  content_->SetHtml(TaskDialogLineBreaksToHtml(config_.content));
  content_->setVisible(!config_.content.isEmpty());
}

// In Qt a 0..0 range shows a busy indicator, which stands in for the marquee; otherwise the range
// is 0..100. reset clears any earlier value.
void TVQCustomTaskDialog::BuildProgressBar() {
  const bool marquee = (config_.flags & TDF_SHOW_MARQUEE_PROGRESS_BAR) != 0;
  const bool shown = marquee || (config_.flags & TDF_SHOW_PROGRESS_BAR) != 0;
  progressBar_->reset();
  if (marquee)
    progressBar_->setRange(0, 0);
  else
    progressBar_->setRange(0, 100);
  progressBar_->setVisible(shown);
}

void TVQCustomTaskDialog::buildFooter() { footerLabel_->SetHtml(TaskDialogLineBreaksToHtml(config_.footer)); }

// The edit moves between the content column and the footer panel. It is first taken out of
// whatever layout holds it, so it never sits in two. In the column it goes back right after its
// own gap spacer, keeping its place between the content and the progress bar.
void TVQCustomTaskDialog::buildExpandedInformation() {
  expandedEdit_->setPlainText(config_.expandedInformation);
  removeFromLayout(expandedEdit_);
  if ((config_.flags & TDF_EXPAND_FOOTER_AREA) != 0) {
    expandedEdit_->setParent(expandedFooterPanel_);
    expandedFooterPanel_->layout()->addWidget(expandedEdit_);
  } else {
    expandedEdit_->setParent(contentArea_);
    for (const ColumnGap& entry : columnGaps_)
      if (entry.widget == expandedEdit_) column_->insertWidget(column_->indexOf(entry.gap) + 1, expandedEdit_);
  }
  updateExpandedInformation();
}

// The edit shows only with non-empty information that is expanded. The footer panel shows only
// when it is the edit's home.
void TVQCustomTaskDialog::updateExpandedInformation() {
  const bool expanded = !config_.expandedInformation.isEmpty() &&
                        (expanded_ || (config_.flags & TDF_EXPANDED_BY_DEFAULT) != 0);
  const bool inFooter = (config_.flags & TDF_EXPAND_FOOTER_AREA) != 0;
  expandedEdit_->setVisible(expanded);
  expandedFooterPanel_->setVisible(inFooter && expanded);
}

// A widget counts as shown only when it is not hidden and still belongs to contentArea_, so an
// edit moved to the footer is skipped. With instruction, content and radios shown, the gaps are 0,
// 13 and 0 + 0, and columnEnd_ becomes 5 + 33 = 38.
void TVQCustomTaskDialog::layoutColumnGaps() {
  // A control that shows stands its own gap below the one shown before it, plus what that one
  // leaves below itself (the progress bar 13, the radio buttons 5); the button panel follows.
  int trailing = -1;
  for (const ColumnGap& entry : columnGaps_) {
    const bool shown = !entry.widget->isHidden() && entry.widget->parentWidget() == contentArea_;
    entry.gap->changeSize(0, shown && trailing >= 0 ? trailing + entry.leading : 0, QSizePolicy::Minimum,
                          QSizePolicy::Fixed);
    if (shown) trailing = entry.trailing;
  }
  columnEnd_->changeSize(0, std::max(trailing, 0) + kPanelGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
  // Spacers of a layout take a new size only when their layout is invalidated.
  column_->invalidate();
}

// Gaps are set first because they feed the heights measured below.
void TVQCustomTaskDialog::fitHeight() {
  layoutColumnGaps();
  // The width is fixed; the height follows from what the controls need at that width.
  const QList<QWidget*> children = findChildren<QWidget*>();
  for (QWidget* widget : children)
    if (widget->layout() != nullptr) {
      widget->layout()->invalidate();
      // The parent's layout keeps the size the panel had until told that it changed.
      widget->updateGeometry();
    }
  layout()->invalidate();
  // Wrapping HTML labels make the height depend on the width, so heightForWidth is preferred when
  // the layout offers it.
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                   : layout()->totalSizeHint().height();
  setFixedSize(width(), height);
  // Panels that kept their size lay out their changed controls too, parents first.
  layout()->activate();
  for (QWidget* widget : children)
    if (widget->layout() != nullptr) widget->layout()->activate();
}

// retired_ holds QPointers, so a widget already deleted elsewhere reads as null and its delete
// does nothing. Buttons retired by the previous navigation are freed only now.
void TVQCustomTaskDialog::retireControls() {
  for (const QPointer<QWidget>& widget : retired_) delete widget.data();
  retired_.clear();
  // A click handler may navigate: the buttons are only hidden now and freed at the next
  // navigation or with the form.
  for (const QList<IdButton>* list : {&customButtons_, &radioButtons_, &commonButtons_})
    for (const IdButton& entry : *list) {
      entry.button->hide();
      removeFromLayout(entry.button);
      retired_.append(entry.button);
    }
  customButtons_.clear();
  radioButtons_.clear();
  commonButtons_.clear();
}

// Replaces the whole config and rebuilds. TDN_NAVIGATED follows the TDN_CREATED that BuildDialog
// sends.
void TVQCustomTaskDialog::navigate(const TTaskDialogConfig& config) {
  config_ = config;
  retireControls();
  BuildDialog();
  DoNavigated();
}

// Answers the position of the checked radio in build order, not its id, and 0 also when none is
// checked.
int TVQCustomTaskDialog::RadioResult() const {
  for (int i = 0; i < radioButtons_.size(); ++i)
    if (radioButtons_.at(i).button->isChecked()) return i;
  return 0;
}

bool TVQCustomTaskDialog::VerificationChecked() const { return verification_->isChecked(); }

QAbstractButton* TVQCustomTaskDialog::findIn(const QList<IdButton>& list, int id) const {
  // Where several share an identifier, the last one answers.
  for (auto it = list.crbegin(); it != list.crend(); ++it)
    if (it->id == id) return it->button;
  return nullptr;
}

// Custom buttons and command links are searched before common ones, so a custom button sharing a
// common id wins.
QAbstractButton* TVQCustomTaskDialog::FindButton(int id) const {
  QAbstractButton* button = findIn(customButtons_, id);
  return button != nullptr ? button : findIn(commonButtons_, id);
}

QRadioButton* TVQCustomTaskDialog::FindRadioButton(int id) const {
  return static_cast<QRadioButton*>(findIn(radioButtons_, id));
}

// Push buttons are returned left to right in row order; spacers and other items are skipped.
QList<QPushButton*> TVQCustomTaskDialog::PushButtons() const {
  QList<QPushButton*> buttons;
  for (int i = 0; i < buttonRow_->count(); ++i)
    if (auto* button = qobject_cast<QPushButton*>(buttonRow_->itemAt(i)->widget())) buttons << button;
  return buttons;
}

// Only command links are returned, in config order.
QList<QCommandLinkButton*> TVQCustomTaskDialog::CommandLinks() const {
  QList<QCommandLinkButton*> links;
  for (const IdButton& entry : customButtons_)
    if (auto* link = qobject_cast<QCommandLinkButton*>(entry.button)) links << link;
  return links;
}

// Sections are separated by CRLF. The "[Content]" section holds the main instruction's plain text.
// Custom push buttons follow, listed from the back of customButtons_ with command links skipped,
// and then the common buttons, each as "[caption] ".
QString TVQCustomTaskDialog::ClipboardText() const {
  const QString lineBreak = QStringLiteral("\r\n");
  QString text = QStringLiteral("[Window Title]") + lineBreak + GetCaption() + lineBreak + lineBreak +
                 QStringLiteral("[Content]") + lineBreak + mainInstruction_->PlainText() + lineBreak + lineBreak;
  for (auto it = customButtons_.crbegin(); it != customButtons_.crend(); ++it)
    if (qobject_cast<QCommandLinkButton*>(it->button) == nullptr)
      text += QLatin1Char('[') + it->button->text() + QStringLiteral("] ");
  // The common buttons are kept in the order Close, Retry, Cancel, No, Yes, OK.
  for (const IdButton& entry : commonButtons_) text += QLatin1Char('[') + entry.button->text() + QStringLiteral("] ");
  return text;
}

void TVQCustomTaskDialog::CopyToClipboard() { QGuiApplication::clipboard()->setText(ClipboardText()); }

void TVQCustomTaskDialog::DoCreated() { notify(TDN_CREATED); }

void TVQCustomTaskDialog::DoNavigated() { notify(TDN_NAVIGATED); }

void TVQCustomTaskDialog::DoDialogConstructed() { notify(TDN_DIALOG_CONSTRUCTED); }

void TVQCustomTaskDialog::DoRadioButtonClicked(int id) { notify(TDN_RADIO_BUTTON_CLICKED, id); }

// buttonResult_ is set before the callback runs, so it is already reported if the callback closes
// the dialog by failing. An answer of 0x100 has a low byte of 0 and closes; an answer of 1 keeps
// the dialog open. An id of 0 never closes it.
void TVQCustomTaskDialog::DoButtonClicked(int id) {
  buttonResult_ = id;
  const qint32 answer = notify(TDN_BUTTON_CLICKED, id);
  if (callbackException_) return;
  // A callback answer with a low byte other than 0 keeps the dialog open.
  if ((answer & 0xFF) == 0 && id != 0) done(id);
}

// Elapsed milliseconds are passed truncated to 32 bits. An answer with a non-zero low byte
// restarts the count.
void TVQCustomTaskDialog::DoTimer() {
  const qint64 elapsed = Context().Clock().nowMs() - tickBase_;
  if ((notify(TDN_TIMER, qintptr(quint32(elapsed))) & 0xFF) != 0) ResetTickBase();
}

void TVQCustomTaskDialog::DoHyperlinkClicked(const QString& link) { notify(TDN_HYPERLINK_CLICKED, 0, link); }

void TVQCustomTaskDialog::DoExpandButtonClicked() {
  expanded_ = !expanded_;
  showExpanderState();
  expandedEdit_->setVisible(expanded_ && !config_.expandedInformation.isEmpty());
  expandedFooterPanel_->setVisible(expanded_ && (config_.flags & TDF_EXPAND_FOOTER_AREA) != 0);
  fitHeight();
}

// wParam serves as the button, radio or element id, or as the bar position. Every message answers
// 0.
qintptr TVQCustomTaskDialog::handleMessage(int message, qintptr wParam, const QVariant& lParam) {
  const int id = int(wParam);
  switch (message) {
    case TDM_NAVIGATE_PAGE:
      if (lParam.canConvert<TTaskDialogConfig>()) navigate(lParam.value<TTaskDialogConfig>());
      break;
    case TDM_CLICK_BUTTON:
      if (QAbstractButton* button = FindButton(id)) button->click();
      break;
    case TDM_SET_PROGRESS_BAR_RANGE: {
      // The low word is the minimum and the high word the maximum: 0x00640000 gives 0..100.
      const quint32 range = quint32(lParam.toLongLong());
      progressBar_->setRange(int(range & 0xFFFF), int(range >> 16));
      break;
    }
    case TDM_SET_PROGRESS_BAR_POS: progressBar_->setValue(id); break;
    case TDM_SET_ELEMENT_TEXT: {
      const QString text = lParam.toString();
      switch (id) {
        // Texts are set as given, without the CR-to-<br> conversion used when building. An unknown
        // element returns before any refit.
        case TDE_CONTENT: content_->SetHtml(text); break;
        case TDE_EXPANDED_INFORMATION: expandedEdit_->setPlainText(text); break;
        case TDE_FOOTER: footerLabel_->SetHtml(text); break;
        case TDE_MAIN_INSTRUCTION: mainInstruction_->SetHtml(text); break;
        default: return 0;
      }
      fitHeight();
      break;
    }
    case TDM_CLICK_RADIO_BUTTON:
      if (QRadioButton* radio = FindRadioButton(id)) radio->click();
      break;
    case TDM_ENABLE_BUTTON:
      if (QAbstractButton* button = FindButton(id)) button->setEnabled(lParam.toLongLong() != 0);
      break;
    case TDM_ENABLE_RADIO_BUTTON:
      if (QRadioButton* radio = FindRadioButton(id)) radio->setEnabled(lParam.toLongLong() != 0);
      break;
    case TDM_CLICK_VERIFICATION: verification_->click(); break;
    case TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE:
      // Only command links take the shield. Clearing it restores either no icon or the default
      // command-link icon, read from a temporary button.
      if (auto* link = qobject_cast<QCommandLinkButton*>(findIn(customButtons_, id))) {
        if (lParam.toLongLong() != 0)
          link->setIcon(QIcon(TaskDialogShieldPicture(false)));
        else if ((config_.flags & TDF_USE_COMMAND_LINKS_NO_ICON) != 0)
          link->setIcon(QIcon());
        else
          link->setIcon(QCommandLinkButton().icon());
      }
      break;
    case TDM_UPDATE_ICON:
      // Element 0 is the main icon and 1 the footer icon. A stored handle is used only when the
      // matching TDF_USE_HICON flag is set; otherwise the number picks the icon.
      if (id == 0) {
        if (lParam.canConvert<QIcon>() && lParam.userType() == QMetaType::QIcon)
          config_.mainIconHandle = lParam.value<QIcon>();
        else
          config_.mainIcon = lParam.toInt();
        buildMainIcon();
      } else if (id == 1) {
        if (lParam.userType() == QMetaType::QIcon)
          config_.footerIconHandle = lParam.value<QIcon>();
        else
          config_.footerIcon = lParam.toInt();
        buildFooterIcon();
      }
      fitHeight();
      break;
    default: break;  // marquee, progress state and element updates are not handled
  }
  return 0;
}

bool TVQCustomTaskDialog::event(QEvent* event) {
  // Window messages are consumed here, and handleMessage's answer becomes the message result.
  if (WindowMessageEvent* message = AsWindowMessage(event)) {
    message->SetResult(handleMessage(message->Message(), message->WParam(), message->LParam()));
    return true;
  }
  return TVQForm::event(event);
}

void TVQCustomTaskDialog::keyPressEvent(QKeyEvent* event) {
  // Ctrl+C and Ctrl+Insert copy the dialog text; other modifiers fall through to the form.
  const bool control = event->modifiers() == Qt::ControlModifier;
  if (control && (event->key() == Qt::Key_C || event->key() == Qt::Key_Insert)) {
    CopyToClipboard();
    event->accept();
    return;
  }
  // Escape clicks the first custom button or command link whose id is 2, 3 or 7, tried in that
  // order. Failing that, a lone custom button with id 1 is clicked, and otherwise the common
  // Cancel button. With none of these the key is consumed and does nothing.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    QList<IdButton> pushButtons;
    for (const IdButton& entry : customButtons_) pushButtons << entry;
    if (!pushButtons.isEmpty()) {
      for (int wanted : {2, 3, 7})
        for (const IdButton& entry : pushButtons)
          if (entry.id == wanted) {
            entry.button->click();
            return;
          }
      if (pushButtons.size() == 1 && pushButtons.first().id == 1) {
        pushButtons.first().button->click();
        return;
      }
    }
    if (QAbstractButton* cancel = findIn(commonButtons_, 2)) cancel->click();
    return;
  }
  TVQForm::keyPressEvent(event);
}

// Without the cancellation flag, closing through the window is refused.
void TVQCustomTaskDialog::closeEvent(QCloseEvent* event) {
  // Only a dialog that allows cancelling has a close box; the button result stays as it was.
  if ((config_.flags & TDF_ALLOW_DIALOG_CANCELLATION) == 0) {
    event->ignore();
    return;
  }
  TVQForm::closeEvent(event);
}

// A one-pixel border in the window colour is drawn over the form's edge.
void TVQCustomTaskDialog::paintEvent(QPaintEvent* event) {
  TVQForm::paintEvent(event);
  QPainter painter(this);
  painter.setPen(ColorFromBgr(ColorToRGB(clWindow)));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
