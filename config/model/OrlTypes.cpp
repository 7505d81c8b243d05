/*
 * Keeps one text per language in two parallel lists, with codes upper-cased by WideUpperCase
 * before both lookup and storage. Every mutator except SetIsFile ends in Changed, which calls
 * OnChange when one is set, so a listener sees each step of a compound change.
 */
#include "config/model/OrlTypes.h"

#include "foundation/base/UnicodeHelper.h"

QString TOrlMultiSprache::GetText(const QString& languageCode) const {
  const qsizetype position = languages_.indexOf(WideUpperCase(languageCode));
  // A language not held gives an empty string, the same as a held empty text.
  return position < 0 ? QString() : texts_.at(position);
}

void TOrlMultiSprache::SetText(const QString& languageCode, const QString& text) {
  const QString code = WideUpperCase(languageCode);
  const qsizetype position = languages_.indexOf(code);
  if (position < 0) {
    languages_.append(code);
    texts_.append(text);
  } else {
    texts_[position] = text;
  }
  Changed();
}

void TOrlMultiSprache::SetId(const QString& id) {
  id_ = id;
  Changed();
}

void TOrlMultiSprache::Clear() {
  id_.clear();
  languages_.clear();
  texts_.clear();
  Changed();
}

void TOrlMultiSprache::Assign(const TOrlMultiSprache* source) {
  if (source == nullptr) {
    languages_.clear();
    texts_.clear();
  } else {
    // SetId fires Changed as well, so Assign with a source notifies twice.
    SetId(source->id_);
    isFile_ = source->isFile_;
    languages_ = source->languages_;
    texts_ = source->texts_;
  }
  Changed();
}

void TOrlMultiSprache::AddTexts(const TOrlMultiSprache& source) { AddPairs(source, false); }

void TOrlMultiSprache::AddNonEmptyTexts(const TOrlMultiSprache& source) { AddPairs(source, true); }

void TOrlMultiSprache::AddPairs(const TOrlMultiSprache& source, bool skipEmpty) {
  // Copies first: the source may be this object, whose lists SetText changes.
  const QString id = source.id_;
  const QStringList languages = source.languages_;
  const QStringList texts = source.texts_;
  SetId(id);
  for (qsizetype i = 0; i < languages.size(); ++i) {
    if (skipEmpty && texts.at(i).isEmpty()) continue;
    SetText(languages.at(i), texts.at(i));
  }
  // A source with two languages notifies four times: SetId, two SetText calls and this one.
  Changed();
}

void TOrlMultiSprache::Changed() {
  if (OnChange) OnChange(this);
}
