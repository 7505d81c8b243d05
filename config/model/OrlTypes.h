#pragma once
// One text in several languages (`TOrlMultiSprache`) and its owning list.

#include "config/model/OwnedList.h"

#include <QString>
#include <QStringList>

#include <functional>

class TOrlMultiSprache {
 public:
  TOrlMultiSprache() = default;
  virtual ~TOrlMultiSprache() = default;
  TOrlMultiSprache(const TOrlMultiSprache&) = delete;
  TOrlMultiSprache& operator=(const TOrlMultiSprache&) = delete;

  // The text of a language (the code is upper-cased first); empty when the language is not held.
  QString GetText(const QString& languageCode) const;
  // Replaces the text of the language (code upper-cased) or appends code and text.
  void SetText(const QString& languageCode, const QString& text);
  int Count() const { return int(languages_.size()); }

  const QString& Id() const { return id_; }
  void SetId(const QString& id);
  // The texts are file paths. Changing this fires no change event.
  bool IsFile() const { return isFile_; }
  void SetIsFile(bool isFile) { isFile_ = isFile; }

  // Empties the id and both lists.
  void Clear();
  // With a source: its id, IsFile and both lists as they are; with nullptr: both lists emptied,
  // id and IsFile kept.
  void Assign(const TOrlMultiSprache* source);
  // Takes the source's id and sets every (code, text) pair of it; languages held only here stay.
  void AddTexts(const TOrlMultiSprache& source);
  // The same, skipping the source's empty texts.
  void AddNonEmptyTexts(const TOrlMultiSprache& source);

  // Parallel lists: the language codes and the text of each.
  const QStringList& Languages() const { return languages_; }
  const QStringList& Texts() const { return texts_; }

  // Called with this object after every change but SetIsFile.
  std::function<void(TOrlMultiSprache*)> OnChange;

 protected:
  virtual void Changed();

 private:
  void AddPairs(const TOrlMultiSprache& source, bool skipEmpty);

  QString id_;
  QStringList languages_;
  QStringList texts_;
  bool isFile_ = false;
};

// A list that owns its multilingual texts.
class TOrlMultiSpracheList : public OwnedList<TOrlMultiSprache> {
 public:
  TOrlMultiSprache* GetItem(qsizetype index) const { return At(index); }
};
