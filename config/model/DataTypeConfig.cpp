/*
 * Copying and small accessors for the data-type settings classes. Each Assign calls the base
 * Assign first, which copies nothing, then uses dynamic_cast to check that the source is of its
 * own class or a descendant, and copies members only in that case. A source of another class
 * therefore leaves the target unchanged. Owned lists (picture entries, display formats) are
 * rebuilt from fresh entries, so target and source share no objects. The set-of-values separator
 * and the line-break flag are kept consistent: while line breaks are on, the stored separator
 * stays empty.
 */
#include "config/model/DataTypeConfig.h"

#include <algorithm>

namespace {

// Counts as unused when there are no texts or when every text is empty.
bool HasNonEmptyText(const TOrlMultiSprache& text) {
  const QStringList& texts = text.Texts();
  return std::any_of(texts.begin(), texts.end(), [](const QString& t) { return !t.isEmpty(); });
}

}  // namespace

// The base has no members to copy; the overrides still call it before copying their own.
void TTypeConfig::Assign(const TTypeConfig&) {}

void TBooleanTypeConfig::Assign(const TTypeConfig& source) {
  TTypeConfig::Assign(source);
  if (const auto* s = dynamic_cast<const TBooleanTypeConfig*>(&source)) {
    BoolVisVariant = s->BoolVisVariant;
  }
}

void TPriceTypeConfig::Assign(const TTypeConfig& source) {
  TTypeConfig::Assign(source);
  if (const auto* s = dynamic_cast<const TPriceTypeConfig*>(&source)) {
    PriceUseDefCurr = s->PriceUseDefCurr;
    PriceLandCode = s->PriceLandCode;
    PriceUseOsSettings = s->PriceUseOsSettings;
    PricePreDecCount = s->PricePreDecCount;
    PriceDecCount = s->PriceDecCount;
    PriceDecChar = s->PriceDecChar;
    PriceShowCurrSymbol = s->PriceShowCurrSymbol;
    PriceAlignment = s->PriceAlignment;
    PriceFontBold = s->PriceFontBold;
    PriceShowAltText = s->PriceShowAltText;
  }
}

// Add returns the new position, which At turns back into the entry; the list keeps ownership.
TPicConfig* TPicConfigs::AddNew() { return items_.At(items_.Add(std::make_unique<TPicConfig>())); }

int TPicConfigs::Add(const QString& value, std::int32_t orderPosition) {
  auto entry = std::make_unique<TPicConfig>();
  entry->Value = value;
  entry->OrderPosition = orderPosition;
  return int(items_.Add(std::move(entry)));
}

// Self-assignment returns early because Clear would otherwise empty the list being read. Entries
// are re-added by value and position, so the two lists share no objects.
void TPicConfigs::Assign(const TPicConfigs& source) {
  if (&source == this) return;
  Clear();
  for (const auto& entry : source.items_) Add(entry->Value, entry->OrderPosition);
}

// A position outside 0..Count()-1, such as -1 or Count(), yields nullptr.
TPicConfig* TPicConfigs::GetItem(int index) const {
  return index >= 0 && index < Count() ? items_.At(index) : nullptr;
}

void TPictureTypeConfig::Assign(const TTypeConfig& source) {
  TTypeConfig::Assign(source);
  if (const auto* s = dynamic_cast<const TPictureTypeConfig*>(&source)) {
    UseConfigOrder = s->UseConfigOrder;
    Pictures.Assign(s->Pictures);
  }
}

void TEnumTypeConfig::Assign(const TTypeConfig& source) {
  TTypeConfig::Assign(source);
  if (const auto* s = dynamic_cast<const TEnumTypeConfig*>(&source)) EnumListBox = s->EnumListBox;
}

void TSoEnumTypeConfig::Assign(const TTypeConfig& source) {
  TTypeConfig::Assign(source);
  if (const auto* s = dynamic_cast<const TSoEnumTypeConfig*>(&source)) {
    // The private pair is copied directly rather than through the setters, so the target takes the
    // source's state as it is.
    soEnumSeparator_ = s->soEnumSeparator_;
    isLineBreak_ = s->isLineBreak_;
    SoEnumListBox = s->SoEnumListBox;
  }
}

// The stored separator is used only without line breaks. With line breaks a blank takes precedence
// over HTML, so (true, true) gives " ".
QString TSoEnumTypeConfig::GetSeparator(bool asBlank, bool asHtml) const {
  if (!isLineBreak_) return soEnumSeparator_;
  if (asBlank) return QStringLiteral(" ");
  if (asHtml) return QStringLiteral("<br>");
  return QStringLiteral("\r\n");
}

// A separator set while line breaks are on is dropped, and it does not come back when they are
// switched off.
void TSoEnumTypeConfig::SetSeparator(const QString& separator) {
  soEnumSeparator_ = isLineBreak_ ? QString() : separator;
}

// Switching line breaks off leaves the separator empty until SetSeparator is called again.
void TSoEnumTypeConfig::SetIsLineBreak(bool isLineBreak) {
  isLineBreak_ = isLineBreak;
  if (isLineBreak_) soEnumSeparator_.clear();
}

void TDateTypeConfig::Assign(const TTypeConfig& source) {
  TTypeConfig::Assign(source);
  if (const auto* s = dynamic_cast<const TDateTypeConfig*>(&source)) {
    DateUseOsSettings = s->DateUseOsSettings;
    // The multilingual masks copy through their own Assign, which takes a pointer.
    DateMultiSprachMask.Assign(&s->DateMultiSprachMask);
    DateMultiSprachTimeMask.Assign(&s->DateMultiSprachTimeMask);
  }
}

void TFormatStringTypeConfig::Assign(const TTypeConfig& source) {
  TTypeConfig::Assign(source);
  const auto* s = dynamic_cast<const TFormatStringTypeConfig*>(&source);
  // Clear empties what a copy from this object itself would read.
  if (s == nullptr || s == this) return;
  // Clear leaves the characters to remove untouched; the next lines overwrite them anyway.
  Clear();
  FormatStringDB = s->FormatStringDB;
  FormatStringDBRegex = s->FormatStringDBRegex;
  FormatStringVisualMultiSprach.Assign(&s->FormatStringVisualMultiSprach);
  charsToRemoveAtVisToDBConversion_ = s->charsToRemoveAtVisToDBConversion_;
  // Formats are re-added through AddFormat, so each display copy keeps only the source's non-empty
  // texts, and both private lists grow together.
  for (int i = 0; i < s->FormatCount(); ++i) AddFormat(s->formatInDB_.at(i), *s->formatVis_.At(i));
}

void TFormatStringTypeConfig::AddFormat(const QString& formatInDB,
                                        const TOrlMultiSprache& formatVis) {
  auto display = std::make_unique<TOrlMultiSprache>();
  display->AddNonEmptyTexts(formatVis);
  // Both lists are appended in the same call so that stored format i and display format i stay
  // paired.
  formatInDB_.append(formatInDB);
  formatVis_.Add(std::move(display));
}

void TFormatStringTypeConfig::Clear() {
  FormatStringDB.clear();
  FormatStringDBRegex.clear();
  FormatStringVisualMultiSprach.Clear();
  formatInDB_.clear();
  formatVis_.Clear();
}

QString TFormatStringTypeConfig::GetFormatInDB(int index) const {
  return index >= 0 && index < FormatCount() ? formatInDB_.at(index) : QString();
}

TOrlMultiSprache* TFormatStringTypeConfig::GetFormatVis(int index) const {
  return index >= 0 && index < FormatCount() ? formatVis_.At(index) : nullptr;
}

bool TFormatStringTypeConfig::IsUsed() const {
  if (!FormatStringDB.isEmpty() || !FormatStringDBRegex.isEmpty() ||
      !charsToRemoveAtVisToDBConversion_.isEmpty() ||
      HasNonEmptyText(FormatStringVisualMultiSprach)) {
    return true;
  }
  // An entry counts when its stored format or any of its display texts is non-empty. An entry with
  // an empty stored format and only empty display texts leaves the result false.
  for (int i = 0; i < FormatCount(); ++i) {
    if (!formatInDB_.at(i).isEmpty() || HasNonEmptyText(*formatVis_.At(i))) return true;
  }
  return false;
}
