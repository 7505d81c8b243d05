#pragma once
// The vocabulary of the catalogue's filters: the ways a filter takes values and the kinds of
// value it compares, with the data types each kind applies to. Captions are "!!" texts,
// translated when shown.

#include "config/model/ORLDataBaseDescription.h"

#include <array>

struct TFilterTypProp {
  qint32 Kind;
  const char16_t* Caption;
};

inline constexpr std::array<TFilterTypProp, 2> FilterTypProps = {{
    {0, u"!!Einzelwerte"},
    {1, u"!!Bereichsgrenzen"},
}};

struct TFilterArtProp {
  qint32 Kind;
  const char16_t* Caption;
  double Version;  // the database version that brought the kind
  TOrlDataTypes DataTypes;
};

inline constexpr std::array<TFilterArtProp, 9> FilterArtProps = {{
    {0, u"!!Numerisch", 2.0, DataTypeBit(dtString)},
    {1, u"!!AlphaNumerisch", 2.0, DataTypeBit(dtString)},
    {2, u"!!Datum", 2.0, DataTypeBit(dtString)},
    {3, u"!!Boolean", 2.0, DataTypeBit(dtString)},
    {4, u"!!Datentyp Aufzählung", 4.0, DataTypeBit(dtAufzaehlung)},
    {5, u"!!Datentyp Aufzählungsliste", 4.0, DataTypeBit(dtAufzaehlungsliste)},
    {6, u"!!Datentyp Datum", 4.0, DataTypeBit(dtDatum)},
    {7, u"!!Datentyp Boolean", 4.0, DataTypeBit(dtBoolean)},
    {8, u"!!Datentyp Datum mit Uhrzeit", 6.0, DataTypeBit(dtDatumMitUhrzeit)},
}};
