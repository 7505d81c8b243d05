/*
 * Tests TOrlMultiSprache, a set of texts keyed by language code with an id and a file flag, and
 * TOrlMultiSpracheList, which owns its entries. Codes come back upper-cased, so "de" and "DE" are
 * one entry and the later text wins. The copy and merge methods are checked against each other and
 * with themselves as source. OnChange must fire for every mutator except SetIsFile.
 */
#include "config/model/OrlTypes.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TOrlMultiSprache, KeepsOneTextPerLanguageWhateverTheCaseOfTheCode) {
  TOrlMultiSprache text;
  text.SetText(S("de"), S("erster"));
  text.SetText(S("DE"), S("zweiter"));
  text.SetText(S("en"), S("english"));
  EXPECT_EQ(text.Count(), 2);
  // Languages are reported upper-cased, whatever case they were set in.
  EXPECT_EQ(text.Languages(), QStringList({S("DE"), S("EN")}));
  EXPECT_EQ(text.GetText(S("De")), S("zweiter"));
  EXPECT_EQ(text.GetText(S("FR")), QString());  // not the text of another language
}

TEST(TOrlMultiSprache, AssignCopiesOrEmptiesTheTexts) {
  TOrlMultiSprache source;
  source.SetId(S("4711"));
  source.SetIsFile(true);
  source.SetText(S("DE"), S("Datei.pdf"));

  TOrlMultiSprache copy;
  copy.SetText(S("FR"), S("reste"));
  copy.Assign(&source);
  // Assign takes the id and the file flag, and replaces the texts: the FR text that was there
  // before is gone.
  EXPECT_EQ(copy.Id(), S("4711"));
  EXPECT_TRUE(copy.IsFile());
  EXPECT_EQ(copy.Languages(), QStringList({S("DE")}));
  EXPECT_EQ(copy.GetText(S("DE")), S("Datei.pdf"));

  copy.Assign(nullptr);  // the lists go, the id and the file flag stay
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.Id(), S("4711"));
  EXPECT_TRUE(copy.IsFile());
}

// AddNonEmptyTexts skips the source's empty EN text and so keeps "kept"; AddTexts copies it and
// empties EN. Both leave languages that only the target has, and AddNonEmptyTexts also takes the
// source id.
TEST(TOrlMultiSprache, AddTextsSetsEmptyTextsAndAddNonEmptyTextsSkipsThem) {
  TOrlMultiSprache source;
  source.SetId(S("12"));
  source.SetText(S("EN"), QString());
  source.SetText(S("FR"), S("texte"));

  TOrlMultiSprache skipping;
  skipping.SetText(S("EN"), S("kept"));
  skipping.SetText(S("IT"), S("only here"));
  skipping.AddNonEmptyTexts(source);
  EXPECT_EQ(skipping.Id(), S("12"));
  EXPECT_EQ(skipping.GetText(S("EN")), S("kept"));
  EXPECT_EQ(skipping.GetText(S("FR")), S("texte"));
  EXPECT_EQ(skipping.GetText(S("IT")), S("only here"));

  TOrlMultiSprache all;
  all.SetText(S("EN"), S("emptied"));
  all.AddTexts(source);
  EXPECT_EQ(all.GetText(S("EN")), QString());
  EXPECT_EQ(all.GetText(S("FR")), S("texte"));

  all.AddTexts(all);  // from itself: nothing lost
  EXPECT_EQ(all.GetText(S("FR")), S("texte"));
  EXPECT_EQ(all.Count(), 2);
}

TEST(TOrlMultiSprache, ReportsEveryChangeButTheFileFlag) {
  TOrlMultiSprache text;
  TOrlMultiSprache other;
  other.SetText(S("DE"), S("x"));
  int changes = 0;
  text.OnChange = [&](TOrlMultiSprache* sender) {
    EXPECT_EQ(sender, &text);
    ++changes;
  };
  // The mutators run in turn on one object, so each starts from the state the previous one left.
  // At least one notification is required; more are allowed.
  const std::pair<const char*, std::function<void()>> mutators[] = {
      {"SetText", [&] { text.SetText(S("DE"), S("a")); }},
      {"SetId", [&] { text.SetId(S("1")); }},
      {"Clear", [&] { text.Clear(); }},
      {"Assign", [&] { text.Assign(&other); }},
      {"AssignNil", [&] { text.Assign(nullptr); }},
      {"AddTexts", [&] { text.AddTexts(other); }},
      {"AddNonEmptyTexts", [&] { text.AddNonEmptyTexts(other); }},
  };
  for (const auto& [name, mutate] : mutators) {
    changes = 0;
    mutate();
    EXPECT_GE(changes, 1) << name;
  }
  changes = 0;
  text.SetIsFile(true);
  EXPECT_EQ(changes, 0);
}

TEST(TOrlMultiSpracheList, OwnsItsTextsAndRefusesPositionsOutside) {
  TOrlMultiSpracheList list;
  list.Add(std::make_unique<TOrlMultiSprache>());
  list.GetItem(0)->SetText(S("DE"), S("a"));
  EXPECT_EQ(list.GetItem(0)->GetText(S("DE")), S("a"));
  // Both an index past the end and a negative index throw EListError; the message for -1 is
  // checked word for word.
  EXPECT_THROW(list.GetItem(1), EListError);
  ExpectExceptionMessage([&] { list.GetItem(-1); },
                         S("Listenindex überschreitet das Maximum (-1)"));
}

}  // namespace
