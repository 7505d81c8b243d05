#pragma once
// The settings of a column's data type: how a Boolean, a price, a date, an enumeration, a set of
// enumeration values, a picture reference or a formatted text is shown and entered. Every field
// of the database description owns one object of the class that belongs to its data type; the
// configuration reads and writes the members under the names they have here.

#include "config/model/OrlTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The settings of the data types that have none (Memo, Blob, Integer, Float, Path) and the base
// of the others.
class TTypeConfig {
 public:
  TTypeConfig() = default;
  virtual ~TTypeConfig() = default;
  TTypeConfig(const TTypeConfig&) = delete;
  TTypeConfig& operator=(const TTypeConfig&) = delete;

  // Copies the settings of a source of the same class (or a descendant); a source of another
  // class changes nothing.
  virtual void Assign(const TTypeConfig& source);
};

class TBooleanTypeConfig : public TTypeConfig {
 public:
  void Assign(const TTypeConfig& source) override;

  std::int32_t BoolVisVariant = 0;
};

class TPriceTypeConfig : public TTypeConfig {
 public:
  void Assign(const TTypeConfig& source) override;

  bool PriceUseDefCurr = true;
  QString PriceLandCode;
  bool PriceUseOsSettings = true;
  // Digits before the decimal separator; follows the column length (length - decimals - 1).
  std::int32_t PricePreDecCount = 8;
  std::int32_t PriceDecCount = 2;
  QString PriceDecChar = QStringLiteral(",");
  bool PriceShowCurrSymbol = true;
  std::uint8_t PriceAlignment = 2;
  bool PriceFontBold = false;
  bool PriceShowAltText = false;
};

// One picture entry of a picture column; OrderPosition -1 means that no position is configured.
class TPicConfig {
 public:
  QString Value;
  std::int32_t OrderPosition = -1;
};

class TPicConfigs {
 public:
  TPicConfigs() = default;
  TPicConfigs(const TPicConfigs&) = delete;
  TPicConfigs& operator=(const TPicConfigs&) = delete;

  // Appends an empty entry (no position) and returns it.
  TPicConfig* AddNew();
  // Appends an entry and returns its position.
  int Add(const QString& value, std::int32_t orderPosition);
  void Assign(const TPicConfigs& source);
  void Clear() { items_.Clear(); }
  int Count() const { return int(items_.Count()); }
  // The entry at a position; nullptr outside the list.
  TPicConfig* GetItem(int index) const;

 private:
  OwnedList<TPicConfig> items_;
};

class TPictureTypeConfig : public TTypeConfig {
 public:
  void Assign(const TTypeConfig& source) override;
  void AddPicture(const QString& value, std::int32_t orderPosition) {
    Pictures.Add(value, orderPosition);
  }

  bool UseConfigOrder = false;
  TPicConfigs Pictures;
};

class TEnumTypeConfig : public TTypeConfig {
 public:
  void Assign(const TTypeConfig& source) override;

  bool EnumListBox = false;
};

// A set of enumeration values shown in one text. While IsLineBreak is set the values stand on
// lines of their own and the separator is empty.
class TSoEnumTypeConfig : public TTypeConfig {
 public:
  void Assign(const TTypeConfig& source) override;

  // The separator; with line breaks one blank (asBlank), "<br>" (asHtml) or CR LF.
  QString GetSeparator(bool asBlank, bool asHtml) const;
  // Stores the separator; while IsLineBreak is set it is emptied instead.
  void SetSeparator(const QString& separator);
  void SetIsLineBreak(bool isLineBreak);
  const QString& SoEnumSeparator() const { return soEnumSeparator_; }
  bool IsLineBreak() const { return isLineBreak_; }

  bool SoEnumListBox = false;

 private:
  QString soEnumSeparator_ = QStringLiteral(", ");
  bool isLineBreak_ = false;
};

class TDateTypeConfig : public TTypeConfig {
 public:
  void Assign(const TTypeConfig& source) override;

  bool DateUseOsSettings = true;
  // Date and time format patterns per language.
  TOrlMultiSprache DateMultiSprachMask;
  TOrlMultiSprache DateMultiSprachTimeMask;
};

// Formatted text: a stored format, its regular expression and its display format, plus a list of
// stored formats each with its multilingual display format.
class TFormatStringTypeConfig : public TTypeConfig {
 public:
  void Assign(const TTypeConfig& source) override;

  // Appends a stored format and a copy of the display format's id and non-empty texts.
  void AddFormat(const QString& formatInDB, const TOrlMultiSprache& formatVis);
  // Empties everything but CharsToRemoveAtVisToDBConversion.
  void Clear();
  int FormatCount() const { return int(formatInDB_.size()); }
  // The stored format at a position; empty outside the list.
  QString GetFormatInDB(int index) const;
  // The display format at a position; nullptr outside the list.
  TOrlMultiSprache* GetFormatVis(int index) const;
  // True when any setting holds a non-empty text.
  bool IsUsed() const;
  void SetCharsToRemove(const QString& chars) { charsToRemoveAtVisToDBConversion_ = chars; }
  const QString& CharsToRemoveAtVisToDBConversion() const {
    return charsToRemoveAtVisToDBConversion_;
  }

  QString FormatStringDB;
  QString FormatStringDBRegex;
  TOrlMultiSprache FormatStringVisualMultiSprach;

 private:
  // Parallel: entry i of one belongs to entry i of the other.
  QStringList formatInDB_;
  TOrlMultiSpracheList formatVis_;
  QString charsToRemoveAtVisToDBConversion_;
};
