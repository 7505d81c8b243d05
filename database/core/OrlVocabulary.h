#pragma once
// The catalogue's vocabulary that the database layer keeps: where an entry came from, and the
// kinds and fields of order addresses. Captions are "!!" texts, translated when shown. The
// order and texts of the entries are part of the catalogue's data.

#include <array>

// Origins of an entry, by number.
inline constexpr std::array<const char16_t*, 6> OriginNames = {u"Unknown", u"Catalog", u"Subst",
                                                               u"Edoku",   u"Manual",  u"Plugin"};

// The kinds of order address: supplier, buyer, bill-to and delivery addresses.
inline constexpr int OrderAddressKindCount = 4;
using TOrderAddressKindTexts = std::array<const char16_t*, OrderAddressKindCount>;
inline constexpr TOrderAddressKindTexts OrderAddressNames = {u"Empfänger", u"Absender", u"Rechnungsempfänger",
                                                             u"Lieferadressen"};
inline constexpr TOrderAddressKindTexts OrderAddressCaptions = {u"!!Empfänger", u"!!Absender",
                                                                u"!!Rechnungsempfänger", u"!!Lieferadressen"};
// The captions in the ordering view.
inline constexpr TOrderAddressKindTexts OrderAddressViewCaptions = {u"!!Wo wird bestellt", u"!!Wer bestellt",
                                                                    u"!!Rechnungsempfänger", u"!!Lieferadressen"};
inline constexpr TOrderAddressKindTexts OrderAddressKeys = {u"Supplier", u"Buyer", u"Bill", u"Deliver"};
// The configuration sub-key of each kind.
inline constexpr TOrderAddressKindTexts OrderAddressConfigKeys = {u"\\EMPFAENGER", u"\\ABSENDER", u"\\RECHNUNG",
                                                                  u"\\LIEFER"};

// The fields of an order address.
inline constexpr int OrderAddressFieldCount = 13;
using TOrderAddressFieldTexts = std::array<const char16_t*, OrderAddressFieldCount>;
inline constexpr TOrderAddressFieldTexts OrderAddressFieldKeys = {
    u"KndID", u"Name",  u"Name2", u"Contact", u"Street", u"Zip",     u"City",
    u"Country", u"Phone", u"Fax", u"Email",   u"Url",    u"AdressId"};
inline constexpr TOrderAddressFieldTexts OrderAddressFieldCaptions = {
    u"!!Kundennummer", u"!!Firma",   u"!!Name",   u"!!Kontakt / Abteilung", u"!!Straße / Postfach",
    u"!!PLZ",          u"!!Ort",     u"!!Land",   u"!!Telefon",             u"!!Fax",
    u"!!E-Mail",       u"!!URL",     u"!!Adress-ID"};
