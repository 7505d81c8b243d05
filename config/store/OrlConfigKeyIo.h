#pragma once
// A group of settings stored as the children of one configuration key, read and written through
// the configuration object. The data model's readers and writers list a group's keys once, in
// the order they are written, in a function template over the direction:
//
//   template <class Io, class Column> void ColumnKeys(Io& io, Column& column) {
//     io.Bool("Visible", column.Visible, true);
//     io.Integer("Breite", column.Breite, 50);
//   }
//
// TConfigKeyReader fills the settings (the last argument is the default of a missing key),
// TConfigKeyWriter stores them (and ignores the defaults).

#include "config/model/OrlTypes.h"
#include "config/store/OrlConfig.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>

#include <type_traits>

class TConfigKeyReader {
 public:
  TConfigKeyReader(TOrlConfig& config, const QString& key) : config_(config), key_(key) {}

  static constexpr bool Reads = true;

  void Bool(QAnyStringView name, bool& value, bool defaultValue) {
    value = config_.ReadBool(Child(name), defaultValue);
  }
  template <class Number>
  void Integer(QAnyStringView name, Number& value, std::type_identity_t<Number> defaultValue) {
    static_assert(std::is_integral_v<Number>);
    value = Number(config_.ReadInteger(Child(name), int(defaultValue)));
  }
  void String(QAnyStringView name, QString& value, const QString& defaultValue) {
    value = config_.ReadString(Child(name), defaultValue);
  }
  // A text the writer stores only when it is not empty; missing reads as empty.
  void OptionalString(QAnyStringView name, QString& value) { value = config_.ReadString(Child(name), QString()); }
  void List(QAnyStringView name, QStringList& value) { config_.ReadList(Child(name), value); }
  void Path(QAnyStringView name, QString& value, const QString& defaultValue) {
    value = config_.ReadPath(Child(name), defaultValue);
  }
  void Text(QAnyStringView name, TOrlMultiSprache& value) { config_.ReadMultiSprache(Child(name), value); }
  void AttributeBool(QAnyStringView name, const QString& attribute, bool& value, bool defaultValue) {
    value = config_.ReadAttributeBool(Child(name), attribute, defaultValue);
  }

  QString Child(QAnyStringView name) const { return ChildKey(key_, name.toString()); }

 private:
  TOrlConfig& config_;
  QString key_;
};

class TConfigKeyWriter {
 public:
  TConfigKeyWriter(TOrlConfig& config, const QString& key) : config_(config), key_(key) {}

  static constexpr bool Reads = false;

  void Bool(QAnyStringView name, bool value, bool /*defaultValue*/) { config_.WriteBool(Child(name), value); }
  template <class Number>
  void Integer(QAnyStringView name, Number value, std::type_identity_t<Number> /*defaultValue*/) {
    static_assert(std::is_integral_v<Number>);
    config_.WriteInteger(Child(name), int(value));
  }
  void String(QAnyStringView name, const QString& value, const QString& /*defaultValue*/) {
    config_.WriteString(Child(name), value);
  }
  void OptionalString(QAnyStringView name, const QString& value) {
    if (!value.isEmpty()) config_.WriteString(Child(name), value);
  }
  void List(QAnyStringView name, const QStringList& value) { config_.WriteList(Child(name), value); }
  void Path(QAnyStringView name, const QString& value, const QString& /*defaultValue*/) {
    config_.WritePath(Child(name), value);
  }
  void Text(QAnyStringView name, const TOrlMultiSprache& value) { config_.WriteMultiSprache(Child(name), value); }
  void AttributeBool(QAnyStringView name, const QString& attribute, bool value, bool /*defaultValue*/) {
    config_.WriteAttributeBool(Child(name), attribute, value);
  }

  QString Child(QAnyStringView name) const { return ChildKey(key_, name.toString()); }

 private:
  TOrlConfig& config_;
  QString key_;
};
