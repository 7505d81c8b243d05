#pragma once
// The built-in system tables of the catalogue database: the fixed core of tables whose columns,
// lengths, captions and indexes depend only on the catalogue's database version. Every database
// driver creates, checks and fills its tables from the description they are added to, and the XML
// transfer takes each table's columns from it, so the schema is a format: names, order, types,
// lengths and indexes must stay exactly as they are. The configuration object adds them before it
// merges in the tables it configures.

#include "config/model/ORLDataBaseDescription.h"

#include <QString>

#include <array>
#include <functional>
#include <string_view>

// The captions of the twelve columns of an address, in column order (an order's recipient,
// sender, invoice and delivery addresses each have these columns).
inline constexpr std::array<std::u16string_view, 12> AddressFieldCaptions = {
    u"!!Name",     u"!!Name Zeile 2", u"!!Kontakt", u"!!Straße", u"!!Postleitzahl", u"!!Ort",
    u"!!Land",     u"!!Telefon",      u"!!Fax",     u"!!E-Mail", u"!!Homepage",
    u"!!Kundennummer"};

// Called while the built-in tables are added, for a column whose data type the configuration
// must hold as the schema fixes it: the configuration reads the integer at
// DATABASE\TABLES\<table>\Felder\<field>\Typ (default 0) and writes the type there when it differs.
// It is the only write into the configuration while a description is built.
using TForceConfiguredFieldType =
    std::function<void(const QString& tableName, const QString& fieldName, TOrlDataType dataType)>;

// Adds the built-in tables of the database version to the description, in their fixed order, each
// with its caption, flags and data-type set, then its fields, then its indexes. Right after the
// price table PREISE and its indexes, forceConfiguredFieldType is called for its price column
// P_PREIS with the type Preis (an empty function writes nothing). Then the lengths are normalised.
//
// A version counts as reached when it lies within a hair of it, so that a version that has been
// through a double (6.1 is then a little below 6.1) still gets its schema.
void AddSystemTables(TOrlDataBaseDescription& description, long double version,
                     const TForceConfiguredFieldType& forceConfiguredFieldType);

// True for a built-in table that holds the user's own data at the database version (orders,
// notes, prices, cart details and addresses, user settings), which the database drivers keep
// apart from the catalogue data. Names compare exactly. The configuration resolves a version of 0
// to its own database version before it asks.
//
// Not to be mixed up with TOrlDataBaseTable::IsUserTable, which tells a table the configuration
// adds from a built-in one.
bool IsUserDataTable(const QString& tableName, long double version);
