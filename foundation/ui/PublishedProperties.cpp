/*
 * Looks properties up with FindPublishedProperty and reads or writes them only when their type
 * suits the call. The one exception is "Color" on a widget without such a property. Its value is
 * then stored on the widget as a dynamic property, painted into the palette role the widget's
 * class uses, and read back from that store.
 */
#include "foundation/ui/PublishedProperties.h"

#include "foundation/base/_4string.h"
#include "foundation/translation/_LanguageDLL.h"
#include "foundation/ui/_4Theming.h"

#include <QMetaProperty>
#include <QPalette>
#include <QWidget>

#include <optional>

namespace {

const char* const kColorName = "Color";
// Where a widget keeps the colour value it was given.
const char* const kColorStore = "orl_Color";

// The palette role "Color" stands for on a toolkit widget without a Color property.
std::optional<QPalette::ColorRole> colorRole(const QObject* component) {
  const auto* widget = qobject_cast<const QWidget*>(component);
  // Buttons get no role, so Color on them is neither set nor read.
  if (widget == nullptr || widget->inherits("QPushButton") || widget->inherits("QToolButton")) return std::nullopt;
  if (widget->inherits("QLineEdit") || widget->inherits("QAbstractSpinBox") || widget->inherits("QComboBox") ||
      widget->inherits("QAbstractItemView") || widget->inherits("QTextEdit") || widget->inherits("QPlainTextEdit"))
    return QPalette::Base;
  return QPalette::Window;
}

bool isColor(const QString& name) { return name.compare(QLatin1String(kColorName), Qt::CaseInsensitive) == 0; }

std::optional<int> paletteColor(const QObject* component) {
  const auto role = colorRole(component);
  if (!role) return std::nullopt;
  const QVariant stored = component->property(kColorStore);
  if (stored.isValid()) return stored.toInt();
  // Before any Color has been set, a widget reads as the system colour of its role: clWindow for
  // edits and item views, clBtnFace for other controls.
  return *role == QPalette::Base ? clWindow : clBtnFace;
}

bool setPaletteColor(QObject* component, int value) {
  const auto role = colorRole(component);
  if (!role) return false;
  auto* widget = qobject_cast<QWidget*>(component);
  // The value is stored as given, so a system colour reads back as the same TColor and not as the
  // RGB value it resolves to.
  widget->setProperty(kColorStore, value);
  QPalette palette = widget->palette();
  palette.setColor(*role, ColorFromBgr(std::uint32_t(ColorToRGB(value))));
  widget->setPalette(palette);
  return true;
}

bool isOrdinal(const QMetaProperty& property) {
  // Long and 64-bit integers, floating-point numbers and all other types count as non-ordinal, so
  // the ordinal setters and getters skip them.
  if (property.isEnumType()) return true;
  switch (property.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool: return true;
    default: return false;
  }
}

}  // namespace

void SetStrPropByName(QObject* component, const QString& name, const QString& value) {
  const QMetaProperty property = FindPublishedProperty(component, name);
  if (!property.isValid() || !property.isWritable()) return;
  switch (property.metaType().id()) {
    case QMetaType::QString: property.write(component, value); break;
    // A QByteArray property receives the text converted by WideToCp1252; any other type is left
    // alone.
    case QMetaType::QByteArray: property.write(component, WideToCp1252(value)); break;
    default: break;
  }
}

void SetOrdPropByName(QObject* component, const QString& name, int value) {
  const QMetaProperty property = FindPublishedProperty(component, name);
  if (!property.isValid()) {
    // Only a missing property falls back to the palette; a widget with its own Color property gets
    // that property written instead.
    if (isColor(name)) setPaletteColor(component, value);
    return;
  }
  if (!property.isWritable() || !isOrdinal(property)) return;
  // A Boolean property takes any non-zero value as true.
  if (property.metaType().id() == QMetaType::Bool) property.write(component, value != 0);
  else property.write(component, value);
}

int GetOrdPropByName(const QObject* component, const QString& name) {
  const QMetaProperty property = FindPublishedProperty(component, name);
  if (!property.isValid()) {
    if (!isColor(name) || component == nullptr) return -1;
    return paletteColor(component).value_or(-1);
  }
  if (!isOrdinal(property)) return -1;
  const QVariant value = property.read(component);
  // A Boolean property reads as 0 or 1.
  return property.metaType().id() == QMetaType::Bool ? int(value.toBool()) : value.toInt();
}

void SetBoolPropByName(QObject* component, const QString& name, bool value) {
  const QMetaProperty property = FindPublishedProperty(component, name);
  if (!property.isValid() || !property.isWritable() || property.metaType().id() != QMetaType::Bool) return;
  property.write(component, value);
}
