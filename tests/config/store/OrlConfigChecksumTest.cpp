/*
 * Checks how a config store builds the text behind a section checksum and enciphers it in two
 * forms. Each case writes a small document through the fixture, reopens the store and reads
 * section S. SectionChecksumAnsi gives the Windows-1252 input that both forms start from, and
 * ComputeSectionChecksum gives the finished checksum. Form 0 sorts the keys and is enciphered to
 * Base64, while form 1 keeps the stored key order and becomes upper-case hex. The last case writes
 * the checksum back and checks it after edits.
 */
#include "config/store/OrlConfigChecksum.h"

#include "config/store/OrlConfigNat.h"
#include "foundation/base/_4string.h"

#include "tests/config/model/ModelTestSupport.h"
#include "tests/config/store/ConfigDocument.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ConfigDocument;

// Prefix that every checksum input starts with, so each expected input below is this plus the
// row's key text.
const QByteArray kSeed = ConstantBytes(ConfigCipherPrefix);

// Form 1 deciphered: Blowfish in ECB mode under the checksum key, padding left on.
QByteArray DecipherForm1(const QString& checksum) {
  TCrypt crypt;
  crypt.SetKey(SectionChecksumKey, TCryptIV{});
  crypt.SetCipherMode(TCipherMode::cmECB);
  crypt.SetNoPadding(true);
  // The checksum is hex text, so it is turned back into cipher bytes before deciphering; the
  // result still ends in the padding that the second test compares.
  return crypt.DecryptBytes(QByteArray::fromHex(checksum.toLatin1()));
}

class OrlConfigChecksumTest : public testsupport::TempEnvironmentTest {
 protected:
  // Writes the content as Orl.vqk and reopens the store on it, so each call replaces what the
  // store sees and loop rows do not carry over.
  void open(const QByteArray& rootContent) {
    ASSERT_TRUE(store_.OpenFile(writeFile(QStringLiteral("Orl.vqk"), ConfigDocument(rootContent)), true));
  }
  // Both helpers read section S, the root element of every document used here.
  QByteArray input(int form) { return SectionChecksumAnsi(store_, QStringLiteral("S"), form); }
  QString checksum(int form) { return ComputeSectionChecksum(store_, QStringLiteral("S"), form); }

  testsupport::ScriptedDialogService dialogs_;
  TOrlConfigNat store_;
};

TEST_F(OrlConfigChecksumTest, TheInputListsTheKeysBelowTheSectionInEachFormsOrder) {
  struct Row {
    const char* name;
    QByteArray section;
    QByteArray form0;
    QByteArray form1;
  };
  // Each sub-key adds '|name->value', and a nested key is named by its path, as in c\D. A key
  // holding only children has an empty value. Form 0 sorts A, b, c without case, while form 1
  // keeps b, A, c. The value's leading type letter is dropped, so 'lx|y' gives 'x|y'. UTF-8 text
  // becomes single Windows-1252 bytes, and a character Windows-1252 lacks becomes '?'.
  const Row rows[] = {
      {"no sub-keys", "<S Own=\"o\">sown</S>", "", ""},
      {"values in stored order, sorted without case in form 0", "<S><b>s2</b><A>s1</A><c><D>i4</D></c></S>",
       "|A->1|b->2|c->|c\\D->4", "|b->2|A->1|c->|c\\D->4"},
      {"attributes replace the value in form 0", "<S><K x=\"1\" y=\"2\">sv</K></S>", "|K->x|1y|2", "|K->vx|1y|2"},
      {"the stored checksum is left out", "<S><Pruefsumme>sold</Pruefsumme><K>lx|y</K></S>", "|K->x|y", "|K->x|y"},
      {"Windows-1252 text, '?' for what it lacks", "<S><Gr\xC3\xB6\xC3\x9F" "e>s\xE2\x82\xAC \xCE\xA9</Gr\xC3\xB6\xC3\x9F" "e></S>",
       "|Gr\xF6\xDF" "e->\x80 ?", "|Gr\xF6\xDF" "e->\x80 ?"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open(row.section);
    EXPECT_EQ(input(0), kSeed + row.form0);
    EXPECT_EQ(input(1), kSeed + row.form1);
  }
}

TEST_F(OrlConfigChecksumTest, Form1IsTheInputInUtf8WithCountPadding) {
  struct Row {
    const char* name;
    QByteArray section;
    int padding;
  };
  // The seed is 26 bytes in UTF-8 ("Ü" and "Ä" take two each).
  const Row rows[] = {
      {"the seed alone", "<S></S>", 6},
      {"a whole last block gets a whole block more", "<S><AB>sc</AB></S>", 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open(row.section);
    // Form 1 enciphers the input as UTF-8, so the Windows-1252 input is widened and re-encoded to
    // get the expected plain bytes.
    const QByteArray utf8 = Cp1252ToWide(input(1)).toUtf8();
    const QString form1 = checksum(1);
    EXPECT_EQ(form1, form1.toUpper());
    // Padding fills up to the 8-byte block with bytes equal to their count. The 26-byte seed
    // leaves 2 bytes in its last block, so six bytes of 6 follow. With '|AB->c' added the text is
    // 32 bytes, a whole number of blocks, so a full block of eight 8s follows.
    EXPECT_EQ(DecipherForm1(form1), utf8 + QByteArray(row.padding, char(row.padding)));
  }
}

TEST_F(OrlConfigChecksumTest, Form0IsTheSortedInputEncipheredWithTheConfigurationPassphrase) {
  open("<S><B>s2</B><A x=\"y\">s1</A></S>");
  // Form 0 is Base64 text, and deciphering it with the configuration passphrase gives back exactly
  // the form-0 input.
  const QByteArray cipher = QByteArray::fromBase64(checksum(0).toLatin1());
  EXPECT_EQ(IdeaCfb8Decrypt(ConstantBytes(ConfigCipherPassphrase), cipher), input(0));
}

TEST_F(OrlConfigChecksumTest, KeyOrderCountsOnlyInForm1AndTheSectionsOwnSettingsInNeither) {
  open("<S Own=\"1\">sown<A>s1</A><B>s2</B></S>");
  const QString form0 = checksum(0);
  const QString form1 = checksum(1);
  // Swapping A and B and changing the section's own attribute and value leaves the sorted form 0
  // alone but changes the order-bound form 1.
  open("<S Own=\"2\">sother<B>s2</B><A>s1</A></S>");
  EXPECT_EQ(checksum(0), form0);
  EXPECT_NE(checksum(1), form1);
  // A changed sub-key value changes both forms.
  open("<S Own=\"1\">sown<A>s1</A><B>s3</B></S>");
  EXPECT_NE(checksum(0), form0);
  EXPECT_NE(checksum(1), form1);
}

TEST_F(OrlConfigChecksumTest, AWrittenChecksumHoldsUntilSomethingBelowTheSectionChanges) {
  open("<S><A>s1</A></S>");
  const QString form0 = checksum(0);
  EXPECT_FALSE(store_.CheckSectionChecksum(QStringLiteral("S"), QStringLiteral("S\\Pruefsumme")));
  EXPECT_TRUE(store_.WriteSectionChecksum(QStringLiteral("S"), QStringLiteral("S\\Pruefsumme")));
  // Writing stores form 0 under the given key and form 1 as the section's PruefsummeINET
  // attribute.
  EXPECT_EQ(store_.ReadString(QStringLiteral("S\\Pruefsumme"), QString()), form0);
  EXPECT_EQ(store_.ReadAttribute(QStringLiteral("S"), QStringLiteral("PruefsummeINET")), checksum(1));
  EXPECT_EQ(store_.GetSectionChecksum(QStringLiteral("S"), 0), form0);  // the stored value stays out
  // With an empty key the check still finds the written checksum and passes.
  EXPECT_TRUE(store_.CheckSectionChecksum(QStringLiteral("S"), QString()));

  // The section's own attribute is not part of the input, so the check still passes, while a
  // changed sub-key value makes it fail.
  store_.WriteAttribute(QStringLiteral("S"), QStringLiteral("Own"), QStringLiteral("x"));
  EXPECT_TRUE(store_.CheckSectionChecksum(QStringLiteral("S"), QString()));
  store_.WriteString(QStringLiteral("S\\A"), QStringLiteral("changed"));
  EXPECT_FALSE(store_.CheckSectionChecksum(QStringLiteral("S"), QString()));
}

}  // namespace
