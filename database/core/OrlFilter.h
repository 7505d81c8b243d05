#pragma once
// The filters of a database object: each filter has its selectable values, a multilingual
// caption and its lists of settings. A database object owns one TOrlFilter, created empty.

#include "config/model/OrlTypes.h"
#include "config/model/OwnedList.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// One selectable value of a filter.
class TOrlFilterItem {
 public:
  TOrlMultiSprache Caption;
};

class TOrlFilteritems : public OwnedList<TOrlFilterItem> {};

// One filter.
class TOrlFilterTyp {
 public:
  TOrlFilteritems Items;
  TOrlMultiSprache Caption;
  std::array<QStringList, 3> Lists;
  bool Flag = false;
};

class TOrlFilter {
 public:
  // Called with the filter and a number when it changes.
  using TChangeEvent = std::function<void(TOrlFilter* sender, qint32 change)>;

  // onChange is the owning database object's handler.
  explicit TOrlFilter(TChangeEvent onChange = {}) : OnChange(std::move(onChange)) {}

  // The first Boolean setting cleared and every filter freed.
  void Clear();

  qint16 WordSetting = 186;
  OwnedList<TOrlFilterTyp> Types;
  qint32 IntegerSetting = 0;
  QString Text;
  bool BoolSetting = false;
  TChangeEvent OnChange;
  std::array<bool, 5> Options = {false, false, false, true, false};
};
