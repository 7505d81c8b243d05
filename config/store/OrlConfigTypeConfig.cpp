// The data-type settings of a database field in the configuration: the child "TypeConfiguration"
// of the field's key. Which keys a field has follows from its data type; a date field has none
// of its own and shows the viewer's date settings.

#include "config/store/OrlConfig.h"
#include "config/store/OrlConfigKeyIo.h"

namespace {

// Every key below lives under this child of the field's key.
const QString kTypeConfiguration = QStringLiteral("TypeConfiguration");
const QString kOrderPosition = QStringLiteral("OrderPosition");
const QString kSoEnumSeparator = QStringLiteral("SoEnumSeparator");
const QString kFormatStringsRegEx = QStringLiteral("FormatStringsRegEx");
// The value is kept between two bars; StripOneBar removes them on reading.
const QString kCharsToRemove = QStringLiteral("CharsToRemoveAtVisToDBConversion");
// The characters to remove are stored between two bars, so that blanks at their ends survive.
constexpr QChar kBar = u'|';

// On reading, landCode is the user's current country from USER\Preis\aktlkz, which is itself "DE"
// when missing; on writing, an empty text is passed.
template <class Io, class Price>
void PriceKeys(Io& io, Price& price, const QString& landCode) {
  io.Bool("PriceUseDefCurr", price.PriceUseDefCurr, true);
  io.String("PriceLandCode", price.PriceLandCode, landCode);
  io.Bool("PriceUseOsSettings", price.PriceUseOsSettings, true);
  io.Integer("PricePreDecCount", price.PricePreDecCount, 8);
  io.Integer("PriceDecCount", price.PriceDecCount, 2);
  io.String("PriceDecChar", price.PriceDecChar, QStringLiteral(","));
  io.Bool("PriceShowCurrSymbol", price.PriceShowCurrSymbol, false);
  io.Integer("PriceAlignment", price.PriceAlignment, 2);
  io.Bool("PriceFontBold", price.PriceFontBold, false);
  io.Bool("PriceShowAltText", price.PriceShowAltText, false);
}

// The database format and its regular expression are plain strings, and the visual format is a
// multilingual text.
template <class Io, class Format>
void FormatKeys(Io& io, Format& format) {
  io.String("FormatStringDB", format.FormatStringDB, QString());
  io.String("FormatStringDBRegex", format.FormatStringDBRegex, QString());
  io.Text("FormatStringVisualMultiSprach", format.FormatStringVisualMultiSprach);
}

// The settings of a field whose class matches its data type; nullptr for any other pair.
template <class Config>
Config* SettingsOf(const TOrlDataBaseField& field, std::initializer_list<TOrlDataType> dataTypes) {
  // Example: a field of type dtBoolean whose TypeConfig is not a TBooleanTypeConfig gives nullptr,
  // and the else-if chains of ReadTypeConfig and WriteTypeConfig then move on to the next branch.
  for (TOrlDataType dataType : dataTypes)
    if (field.DataType() == dataType) return dynamic_cast<Config*>(&field.TypeConfig());
  return nullptr;
}

// Only one bar is removed at each end. "| a |" becomes " a ", and the default "||" becomes the
// empty text, which is what a field without this key reads as.
QString StripOneBar(QString text) {
  if (text.startsWith(kBar)) text.remove(0, 1);
  if (text.endsWith(kBar)) text.chop(1);
  return text;
}

}  // namespace

// Exactly one branch runs, picked by the field's data type and the class of its settings; a field
// that matches none is left as it is.
void TOrlConfig::ReadTypeConfig(const QString& fieldKey, TOrlDataBaseField& field) {
  const QString key = ChildKey(fieldKey, kTypeConfiguration);
  TConfigKeyReader reader(*this, key);
  if (auto* boolean = SettingsOf<TBooleanTypeConfig>(field, {dtBoolean})) {
    // Missing, BoolVisVariant reads as 0.
    reader.Integer("BoolVisVariant", boolean->BoolVisVariant, 0);
  } else if (auto* price = SettingsOf<TPriceTypeConfig>(field, {dtPreis})) {
    PriceKeys(reader, *price, ReadString(QStringLiteral("USER\\Preis\\aktlkz"), QStringLiteral("DE")));
  } else if (auto* picture = SettingsOf<TPictureTypeConfig>(field, {dtZusatzgrafik})) {
    // The picture list is cleared first, so a second read does not repeat pictures.
    picture->Pictures.Clear();
    reader.Bool("UseConfigOrder", picture->UseConfigOrder, false);
    QStringList children;
    GetChildNames(key, children);
    for (const QString& child : children) {
      // Only children whose name contains "Pic" are pictures; a picture without an OrderPosition
      // attribute gets position -1.
      if (!child.contains(QLatin1String("Pic"))) continue;
      const QString pictureKey = ChildKey(key, child);
      const int position = ReadAttributeInt(pictureKey, kOrderPosition, -1);
      picture->AddPicture(ReadString(pictureKey, QString()), position);
    }
  } else if (auto* enumeration = SettingsOf<TEnumTypeConfig>(field, {dtAufzaehlung})) {
    reader.Bool("EnumListBox", enumeration->EnumListBox, false);
  } else if (auto* set = SettingsOf<TSoEnumTypeConfig>(field, {dtAufzaehlungsliste})) {
    // A field without a stored separator has none: peers read these files the same way.
    const QString separatorKey = ChildKey(key, kSoEnumSeparator);
    // ReadAttribute has no default here, so a missing attribute gives whatever it returns for one.
    set->SetSeparator(ReadAttribute(separatorKey, QStringLiteral("Value")));
    set->SetIsLineBreak(ReadAttributeBool(separatorKey, QStringLiteral("IsLineBreak"), false));
    reader.Bool("SoEnumListBox", set->SoEnumListBox, false);
  } else if (auto* date = SettingsOf<TDateTypeConfig>(field, {dtDatum, dtDatumMitUhrzeit})) {
    // Date fields keep no keys of their own and show the viewer's date formats.
    ReadDateFormats(date);
  } else if (auto* format = SettingsOf<TFormatStringTypeConfig>(field, {dtString})) {
    // Read into a field that has formats already, the stored ones replace them.
    format->Clear();
    FormatKeys(reader, *format);
    // Without a stored key, the default "||" is stripped to no characters to remove.
    format->SetCharsToRemove(StripOneBar(ReadString(ChildKey(key, kCharsToRemove), QString(2, kBar))));
    const QString formatsKey = ChildKey(key, kFormatStringsRegEx);
    QStringList entries;
    GetChildNames(formatsKey, entries);
    // Each child of FormatStringsRegEx is one format: the text in the database from FormatInDB and
    // the multilingual visual text from FormatVis.
    for (const QString& entry : entries) {
      const QString entryKey = ChildKey(formatsKey, entry);
      TOrlMultiSprache formatVis;
      ReadMultiSprache(ChildKey(entryKey, QStringLiteral("FormatVis")), formatVis);
      format->AddFormat(ReadString(ChildKey(entryKey, QStringLiteral("FormatInDB")), QString()), formatVis);
    }
  }
}

// The whole key is deleted and written again in one batch, so settings of an earlier data type or
// an earlier picture list do not survive.
void TOrlConfig::WriteTypeConfig(const QString& fieldKey, const TOrlDataBaseField& field) {
  const QString key = ChildKey(fieldKey, kTypeConfiguration);
  TConfigKeyWriter writer(*this, key);
  Store().InBatch([&] {
    DeleteKey(key);
    if (const auto* boolean = SettingsOf<TBooleanTypeConfig>(field, {dtBoolean})) {
      writer.Integer("BoolVisVariant", boolean->BoolVisVariant, 0);
    } else if (const auto* price = SettingsOf<TPriceTypeConfig>(field, {dtPreis})) {
      // The empty land code is the default passed on writing, whereas reading passes the user's
      // country.
      PriceKeys(writer, *price, QString());
    } else if (const auto* picture = SettingsOf<TPictureTypeConfig>(field, {dtZusatzgrafik})) {
      writer.Bool("UseConfigOrder", picture->UseConfigOrder, false);
      // Returning leaves the lambda, so without UseConfigOrder only that flag is stored and the
      // positions of the pictures are lost.
      if (!picture->UseConfigOrder) return;
      // Pictures without a position are left out and keep their number free.
      for (int i = 0; i < picture->Pictures.Count(); ++i) {
        const TPicConfig& entry = *picture->Pictures.GetItem(i);
        if (entry.OrderPosition == -1) continue;
        // The key number is the picture's index in the list, so reading picks it up by the "Pic"
        // in its name and not by its number.
        const QString pictureKey = ChildKey(key, QStringLiteral("Pic%1").arg(i));
        WriteString(pictureKey, entry.Value);
        WriteAttributeInt(pictureKey, kOrderPosition, entry.OrderPosition);
      }
    } else if (const auto* enumeration = SettingsOf<TEnumTypeConfig>(field, {dtAufzaehlung})) {
      writer.Bool("EnumListBox", enumeration->EnumListBox, false);
    } else if (const auto* set = SettingsOf<TSoEnumTypeConfig>(field, {dtAufzaehlungsliste})) {
      const QString separatorKey = ChildKey(key, kSoEnumSeparator);
      // An empty value creates the separator key so that its two attributes have a place to go.
      WriteString(separatorKey, QString());
      WriteAttribute(separatorKey, QStringLiteral("Value"), set->GetSeparator(true, false));
      WriteAttributeBool(separatorKey, QStringLiteral("IsLineBreak"), set->IsLineBreak());
      writer.Bool("SoEnumListBox", set->SoEnumListBox, false);
    } else if (const auto* format = SettingsOf<TFormatStringTypeConfig>(field, {dtString})) {
      // Unused formats leave the TypeConfiguration key deleted, and reading then gives the
      // defaults.
      if (!format->IsUsed()) return;
      FormatKeys(writer, *format);
      // The bars keep blanks at either end of the characters to remove; StripOneBar takes them off
      // again on reading.
      WriteString(ChildKey(key, kCharsToRemove), kBar + format->CharsToRemoveAtVisToDBConversion() + kBar);
      for (int i = 0; i < format->FormatCount(); ++i) {
        // Entries are named Format0, Format1, ... in the order of the formats; reading takes them
        // in the order of the children.
        const QString entryKey = ChildKey(ChildKey(key, kFormatStringsRegEx), QStringLiteral("Format%1").arg(i));
        WriteString(ChildKey(entryKey, QStringLiteral("FormatInDB")), format->GetFormatInDB(i));
        WriteMultiSprache(ChildKey(entryKey, QStringLiteral("FormatVis")), *format->GetFormatVis(i));
      }
    }
    // Date fields: the viewer's date settings are not stored per field.
  });
}
