/*
 * Installs a translator that the translation core calls to set the user-interface font family on a
 * control's font properties and to translate texts that only some widget classes hold. Every text
 * goes through translatedProperty with a key that the helpers build from a column, section or
 * filter index. TranslateClassTexts picks the helper by the component's class and reports whether
 * any class matched.
 */
#include "foundation/ui/WidgetTranslation.h"

#include "foundation/translation/_LanguageDLL.h"
#include "foundation/ui/_4forms.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// An empty text comes back unchanged without calling TranslateProperty; any other text becomes
// whatever TranslateProperty leaves in the empty string passed to it.
QString translatedProperty(QObject* component, const QString& text, const QString& key) {
  if (text.isEmpty()) return text;
  QString result;
  TranslateProperty(component, text, key, result);
  return result;
}

void translateTableHeader(QTableWidget* table) {
  for (int column = 0; column < table->columnCount(); ++column) {
    QTableWidgetItem* item = table->horizontalHeaderItem(column);
    // Column 2's header is translated under "Cells2;0"; a column without a header item is skipped.
    if (item == nullptr) continue;
    item->setText(translatedProperty(table, item->text(), QStringLiteral("Cells%1;0").arg(column)));
  }
  TranslatePropertyByName(table, QStringLiteral("Hint"));
}

void translateTreeHeader(QTreeWidget* tree) {
  QTreeWidgetItem* header = tree->headerItem();
  for (int section = 0; header != nullptr && section < header->columnCount(); ++section)
    header->setText(section, translatedProperty(tree, header->text(section), QStringLiteral("HeaderSections%1").arg(section)));
}

// A file type is "<description> (<patterns>)"; the description is translated.
void translateFileTypes(QFileDialog* dialog) {
  QStringList filters = dialog->nameFilters();
  for (qsizetype i = 0; i < filters.size(); ++i) {
    // For "Text files (*.txt)" the last " (" is at 10, so "Text files" is translated and "
    // (*.txt)" is appended unchanged; a filter without " (" is translated whole.
    const qsizetype open = filters[i].lastIndexOf(QStringLiteral(" ("));
    const QString description = open >= 0 ? filters[i].left(open) : filters[i];
    filters[i] = translatedProperty(dialog, description, QStringLiteral("FileType%1").arg(i)) + filters[i].mid(description.size());
  }
  dialog->setNameFilters(filters);
}

class WidgetTranslator final : public IWidgetTranslator {
 public:
  QString UIFontName() const override { return GetUIFontName(); }

  void TranslateFonts(QObject* component, const QString& family) override {
    auto* widget = qobject_cast<QWidget*>(component);
    // Non-widgets, widgets without a parent widget and widgets marked with kSymbolCharsetProperty
    // keep their fonts.
    if (widget == nullptr || widget->parentWidget() == nullptr || widget->property(kSymbolCharsetProperty).toBool())
      return;
    for (const char* name : {"Font", "SelectedFont", "HotTrackFont", "FixedFont", "ActiveTabFont"}) {
      const QMetaProperty property = FindPublishedProperty(widget, QString::fromLatin1(name));
      // Only writable QFont properties are changed; a control without one of the five names skips
      // that name.
      if (!property.isValid() || !property.isWritable() || property.metaType().id() != QMetaType::QFont) continue;
      QFont font = property.read(widget).value<QFont>();
      if (font.family() == family) continue;  // keeps an inherited font inherited
      font.setFamily(family);
      property.write(widget, font);
    }
  }

  bool TranslateClassTexts(QObject* component) override {
    if (component == QCoreApplication::instance() && qobject_cast<QGuiApplication*>(component) != nullptr) {
      QGuiApplication::setApplicationDisplayName(
          translatedProperty(component, QGuiApplication::applicationDisplayName(), QStringLiteral("Title")));
      return true;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(component)) {
      translateFileTypes(dialog);
      return true;
    }
    if (auto* table = qobject_cast<QTableWidget*>(component)) {
      translateTableHeader(table);
      return true;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(component)) {
      translateTreeHeader(tree);
      return true;
    }
    return false;
  }
};

}  // namespace

void InitializeWidgetTranslation() {
  // The function-local static lives as long as the process, so the core can keep the pointer; a
  // second call installs the same object again.
  static WidgetTranslator translator;
  SetWidgetTranslator(&translator);
}
