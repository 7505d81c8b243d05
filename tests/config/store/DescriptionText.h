/*
 * Each description is flattened into lines of text, in this order: every length type, then each
 * table followed by its fields, its indexes and its user indexes. Each field line embeds the text
 * of its data-type settings, which DescribeTypeConfig picks by trying a fixed chain of
 * dynamic_casts. Multilingual texts inside those settings go through DescribeTexts. Lines joins a
 * result so that gtest prints the whole text when a comparison fails.
 */
#pragma once
// Descriptions and data-type settings written out as text, so that a test compares what a
// configuration gives back with what went in, line by line.

#include "config/model/ORLDataBaseDescription.h"

#include <QString>
#include <QStringList>

#include <string>

namespace testsupport {

// Lines as one text, for comparisons whose failure shows the text.
inline std::string Lines(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// "DE=text,EN=text".
inline QString DescribeTexts(const TOrlMultiSprache& text) {
  // Languages() and Texts() are paired by the same index up to Count(), so pairs keep their stored
  // order and a comparison also checks that order; an empty text gives an empty string.
  QStringList pairs;
  for (int i = 0; i < text.Count(); ++i) pairs << text.Languages()[i] + u'=' + text.Texts()[i];
  return pairs.join(u',');
}

// The stored settings of the field's data type; "-" for a type without settings.
inline QString DescribeTypeConfig(const TTypeConfig& settings) {
  // The first cast that succeeds decides the text, and a settings type outside this chain gives
  // "-". Flags are printed as int so they read 0 or 1.
  if (const auto* b = dynamic_cast<const TBooleanTypeConfig*>(&settings)) return QString::number(b->BoolVisVariant);
  if (const auto* p = dynamic_cast<const TPriceTypeConfig*>(&settings))
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
        .arg(int(p->PriceUseDefCurr))
        .arg(p->PriceLandCode)
        .arg(int(p->PriceUseOsSettings))
        .arg(p->PricePreDecCount)
        .arg(p->PriceDecCount)
        .arg(p->PriceDecChar)
        .arg(int(p->PriceShowCurrSymbol))
        .arg(int(p->PriceAlignment))
        .arg(int(p->PriceFontBold))
        .arg(int(p->PriceShowAltText));
  // The order flag comes first, then each picture as " value@position", for example "1 a@2 b@1"
  // for two pictures.
  if (const auto* pic = dynamic_cast<const TPictureTypeConfig*>(&settings)) {
    QString text = QString::number(int(pic->UseConfigOrder));
    for (int i = 0; i < pic->Pictures.Count(); ++i)
      text += QStringLiteral(" %1@%2").arg(pic->Pictures.GetItem(i)->Value).arg(pic->Pictures.GetItem(i)->OrderPosition);
    return text;
  }
  if (const auto* e = dynamic_cast<const TEnumTypeConfig*>(&settings)) return QString::number(int(e->EnumListBox));
  // The separator goes in brackets so that a blank or empty separator still shows in the line.
  if (const auto* s = dynamic_cast<const TSoEnumTypeConfig*>(&settings))
    return QStringLiteral("[%1] %2 %3").arg(s->SoEnumSeparator()).arg(int(s->IsLineBreak())).arg(int(s->SoEnumListBox));
  if (const auto* f = dynamic_cast<const TFormatStringTypeConfig*>(&settings)) {
    // The multi-argument arg fills %1 to %4 in one pass, so a "%1" inside a pattern or regex is
    // not taken as a marker by a later substitution.
    QString text = QStringLiteral("%1 %2 {%3} [%4]")
                       .arg(f->FormatStringDB, f->FormatStringDBRegex, DescribeTexts(f->FormatStringVisualMultiSprach),
                            f->CharsToRemoveAtVisToDBConversion());
    // Each extra format follows as " dbform:{texts}", in the stored order of the formats.
    for (int i = 0; i < f->FormatCount(); ++i)
      text += QStringLiteral(" %1:{%2}").arg(f->GetFormatInDB(i), DescribeTexts(*f->GetFormatVis(i)));
    return text;
  }
  // The use-OS flag is followed by the date mask and the time mask, each in braces.
  if (const auto* d = dynamic_cast<const TDateTypeConfig*>(&settings))
    return QStringLiteral("%1 {%2} {%3}")
        .arg(int(d->DateUseOsSettings))
        .arg(DescribeTexts(d->DateMultiSprachMask), DescribeTexts(d->DateMultiSprachTimeMask));
  return QStringLiteral("-");
}

// The kind letter tells the two index lists apart ('I' for indexes, 'U' for user indexes), and the
// two leading blanks indent the line under its table.
inline QString DescribeIndex(char kind, const TOrlDataBaseIndex& index) {
  return QStringLiteral("  %1 %2 unique=%3 default=%4")
      .arg(QLatin1Char(kind))
      .arg(index.FieldNames.join(u','))
      .arg(int(index.Unique))
      .arg(int(index.DefaultKey));
}

// One line per length type, table, field and index, with every setting the configuration stores
// or derives.
inline QStringList DescribeDescription(const TOrlDataBaseDescription& description) {
  QStringList lines;
  // Every length type from 0 to OrlLengthTypeCount - 1 gets a line, including types that no field
  // uses.
  for (int t = 0; t < OrlLengthTypeCount; ++t)
    lines << QStringLiteral("length type %1: %2").arg(t).arg(description.GetTypeLength(TOrlLengthType(t)));
  for (int i = 0; i < description.TableCount(); ++i) {
    const TOrlDataBaseTable& table = *description.GetTable(i);
    // The three user options are run together as digits, so "options=101" means UseInUpdate and
    // UseInFilter are set and AllwaysCopy is not.
    lines << QStringLiteral("%1 \"%2\" flags=%3 types=%4 options=%5%6%7")
                 .arg(table.Name, table.Caption)
                 .arg(table.Flags)
                 .arg(table.DataTypes)
                 .arg(int(table.UserOptions.UseInUpdate))
                 .arg(int(table.UserOptions.AllwaysCopy))
                 .arg(int(table.UserOptions.UseInFilter));
    for (int f = 0; f < table.FieldCount(); ++f) {
      const TOrlDataBaseField& field = *table.GetField(f);
      // Both the single caption text and the per-language captions are listed, so a change to
      // either shows up.
      lines << QStringLiteral("  %1 \"%2\" {%3} length=%4 type=%5 lengthType=%6 flags=%7 ml=%8 settings=%9")
                   .arg(field.Name(), field.CaptionText, DescribeTexts(field.Captions))
                   .arg(field.Length())
                   .arg(int(field.DataType()))
                   .arg(int(field.LengthType))
                   .arg(field.Flags)
                   .arg(int(field.MultiLingual))
                   .arg(DescribeTypeConfig(field.TypeConfig()));
    }
    // Indexes come after all fields of the table, regular ones before user ones.
    for (int x = 0; x < table.IndexCount(); ++x) lines << DescribeIndex('I', *table.GetIndex(x));
    for (int x = 0; x < table.UserIndexCount(); ++x) lines << DescribeIndex('U', *table.GetUserIndex(x));
  }
  return lines;
}

}  // namespace testsupport
