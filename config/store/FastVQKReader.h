#pragma once
// The configuration file format: an XML document in UTF-8 whose elements are addressed by
// backslash key paths below one root element, typed values as element text (a type letter and
// the payload) and plain texts as attributes. TVQKConnector holds one file as a light tree of
// TVQKNodeElement objects, parses a file into it and writes it back byte for byte.

#include "foundation/base/Classes.h"
#include "foundation/base/_4Arrays.h"
#include "foundation/base/_4string.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUtf8StringView>

#include <memory>
#include <utility>
#include <vector>

inline constexpr const char16_t* SEmptyTagName = u"Leere Tagnamen sind nicht zulässig";
inline constexpr const char16_t* SVQKRootName = u"KORVANE";

class TVQKArena;

// One element: name, attributes in the order they were first set (names compare by code unit),
// text, and its children in document order. Names, texts and values are held in UTF-8, as the
// file holds them: a loaded tree points into the bytes of its file, and a set text is encoded
// once (a surrogate pair as one 4-byte sequence, a lone surrogate as U+FFFD).
//
// Elements and their texts live in the memory of their connector, which gives it back as a
// whole when the tree is cleared or replaced by a load; a removed element is only unlinked. The
// views an element hands out stay valid until then.
class TVQKNodeElement {
 public:
  TVQKNodeElement(const TVQKNodeElement&) = delete;
  TVQKNodeElement& operator=(const TVQKNodeElement&) = delete;

  QUtf8StringView Name() const { return {name_, nameLength_}; }
  void SetName(QStringView name);
  QUtf8StringView Text() const { return {text_, textLength_}; }
  // True when the text changed.
  bool SetText(QStringView text);
  TVQKNodeElement* Parent() const { return parent_; }

  // Empties name, text, attributes and children.
  void Clear();

  int AttributeCount() const { return attributeCount_; }
  QUtf8StringView AttributeName(int index) const { return attributes_[index].Name(); }
  QUtf8StringView AttributeValue(int index) const { return attributes_[index].Value(); }
  // True when the element has the attribute; its value goes to value when given.
  bool FindAttribute(QStringView name, QUtf8StringView* value = nullptr) const;
  // Adds the attribute at the end or replaces the value of an existing one in its place; true
  // when the attribute was added or its value changed.
  bool SetAttribute(QStringView name, QStringView value);
  void RemoveAttribute(QStringView name);

  int ChildCount() const { return childCount_; }
  TVQKNodeElement* FirstChild() const { return firstChild_; }
  TVQKNodeElement* NextSibling() const { return nextSibling_; }
  TVQKNodeElement* ChildAt(int index) const;
  // Appends a new child; an empty name raises "Leere Tagnamen sind nicht zulässig".
  static TVQKNodeElement* AddNewChild(TVQKNodeElement* parent, QStringView name);
  // Unlinks the child with its subtree.
  void RemoveChild(const TVQKNodeElement* child);
  // First child with exactly that name, or nullptr.
  TVQKNodeElement* FindChild(QStringView name) const;

 private:
  friend class TVQKArena;
  friend class VQKTreeBuilder;
  struct Attribute {
    const char* name;
    const char* value;
    qsizetype nameLength;
    qsizetype valueLength;
    QUtf8StringView Name() const { return {name, nameLength}; }
    QUtf8StringView Value() const { return {value, valueLength}; }
  };

  TVQKNodeElement(TVQKArena& arena, TVQKNodeElement* parent) : arena_(&arena), parent_(parent) {}
  void AppendChild(TVQKNodeElement* child);
  Attribute& AppendAttribute();

  TVQKArena* arena_;
  TVQKNodeElement* parent_;
  const char* name_ = nullptr;
  const char* text_ = nullptr;
  qsizetype nameLength_ = 0;
  qsizetype textLength_ = 0;
  Attribute* attributes_ = nullptr;
  int attributeCount_ = 0;
  int attributeCapacity_ = 0;
  int childCount_ = 0;
  TVQKNodeElement* firstChild_ = nullptr;
  TVQKNodeElement* lastChild_ = nullptr;
  TVQKNodeElement* nextSibling_ = nullptr;
};

// The type letters of element values, numbered as the stored raw types are.
enum class TVQKValueType { String = 0, Integer = 1, Boolean = 2, List = 3 };

// A rectangle as stored in a "TRect<n>" element.
struct TVQKRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TVQKRect&, const TVQKRect&) = default;
};

// The six values of a font below a key's "TFont" child. The colour is the class library's
// colour text (a name such as clWindowText, or "$" and eight hexadecimal digits).
struct TVQKFontValues {
  int CharSet = 1;
  QString Color = QStringLiteral("clBlack");
  QString Name = QStringLiteral("Arial");
  int Pitch = 0;  // 0 default, 1 variable, 2 fixed
  int Size = 8;
  int Style = 0;  // bold 1, italic 2, underline 4, strikeout 8
  friend bool operator==(const TVQKFontValues&, const TVQKFontValues&) = default;
};

// Key paths: element names separated by "\" below the root; the empty key names the root, a
// trailing "\" is ignored, an empty part ("\A", "A\\B") names no element and a write through it
// raises "Leere Tagnamen sind nicht zulässig". A write through a part, or of an attribute name,
// that no load would take as a name (a blank, "<", a digit first ...) raises before anything
// changes.
//
// A load refuses what is not well-formed XML 1.0, control characters that XML does not allow
// included. Of entity references, the writer's five are read as their characters; one to an
// entity that the document type declares adds nothing; any other is an error.
class TVQKConnector {
 public:
  TVQKConnector();
  ~TVQKConnector();
  TVQKConnector(const TVQKConnector&) = delete;
  TVQKConnector& operator=(const TVQKConnector&) = delete;

  // Empties the tree and names the root "KORVANE".
  void Clear();

  // Replaces the tree by the document in bytes (from the stream's position to its end). When
  // the document is not well-formed, Errors() holds one line per error, the tree stays as it
  // was and the result is false. The lines are also appended to errors when given.
  bool Load(QByteArrayView bytes, QStringList* errors = nullptr, const QString& fileName = QString());
  bool Load(TStream& stream, QStringList* errors = nullptr, const QString& fileName = QString());
  const QStringList& Errors() const { return errors_; }

  // The whole tree in the file format, written to the target's position.
  QByteArray SaveToBytes() const;
  void Save(TStream& target) const;

  TVQKNodeElement& Root() { return *root_; }
  const TVQKNodeElement& Root() const { return *root_; }

  // Walks the key path; with create, missing elements are appended as last children. A path of
  // more levels than a load takes (999 below the root) raises before anything is created.
  TVQKNodeElement* FindNode(QStringView path, bool create, bool* created = nullptr);
  const TVQKNodeElement* FindNode(QStringView path) const;
  static TVQKNodeElement* FindChild(QStringView name, const TVQKNodeElement* element);

  // The element's text; the default only when the path names no element.
  QString GetText(QStringView path, const QString& defaultText) const;
  // Creates the path and sets the text; true when an element was created or the text changed.
  bool SetText(QStringView path, QStringView text);
  // False (value empty) when the element or the attribute is missing.
  bool GetAttribute(QStringView path, QStringView name, QString& value) const;
  // Creates the path and sets the attribute; true when an element was created or the value changed.
  bool SetAttribute(QStringView path, QStringView name, QStringView value);
  void RemoveAttribute(QStringView path, QStringView name);
  void ClearText(QStringView path);
  // Removes the element with its subtree; the empty path empties the root but keeps its name.
  void DeleteNode(QStringView path);
  QStringList GetChildNames(QStringView path) const;
  // The map is cleared and becomes an unsorted copy of the element's attributes, in order.
  void GetAttributes(QStringView path, TMapStrToStr& attributes) const;
  bool KeyExists(QStringView path) const { return FindNode(path) != nullptr; }
  // True when the root or an element along the path (the last one included) has the attribute
  // with exactly that value.
  bool PathHasAttributeValue(QStringView path, QStringView name, QStringView value) const;

  // Typed values. The element text, trimmed of every character up to U+0020 at both ends, is a
  // type letter and the payload; a missing element or another letter gives the default.
  // Writes return true when an element was created or the text changed.
  // "s": the text; floating-point numbers are strings with "." (a "," reads as ".", a text
  // that is no number reads 0). "i": a 32-bit decimal integer, anything else reads the default.
  // "b": written True/False, read true unless the payload is exactly "False". "l": the items,
  // each "s" and the item with "|" and "#" escaped, joined by "|".
  bool ReadRawValue(QStringView path, TVQKValueType& type, QString& payload) const;
  bool WriteRawValue(QStringView path, TVQKValueType type, const QString& payload);
  QString ReadString(QStringView path, const QString& defaultValue) const;
  bool WriteString(QStringView path, const QString& value);
  int ReadInteger(QStringView path, int defaultValue) const;
  bool WriteInteger(QStringView path, int value);
  bool ReadBool(QStringView path, bool defaultValue) const;
  bool WriteBool(QStringView path, bool value);
  double ReadFloat(QStringView path, double defaultValue) const;
  bool WriteFloat(QStringView path, double value);
  // False (and no items) when the element holds no list.
  bool ReadList(QStringView path, QStringList& items) const;
  bool WriteList(QStringView path, const QStringList& items);

  // Attributes carry plain text: integers in decimal, floats with ".", booleans "1" or "0"
  // (read true when the first character is one of 1 J T W X Y in either case).
  int ReadAttributeInt(QStringView path, QStringView name, int defaultValue) const;
  bool WriteAttributeInt(QStringView path, QStringView name, int value);
  bool ReadAttributeBool(QStringView path, QStringView name, bool defaultValue) const;
  bool WriteAttributeBool(QStringView path, QStringView name, bool value);
  double ReadAttributeFloat(QStringView path, QStringView name, double defaultValue) const;
  bool WriteAttributeFloat(QStringView path, QStringView name, double value);

  // Rectangles of a key: its child "Rect" holds "Count", the highest index, and one child
  // "TRect<n>" per index with "Top", "Left", "Right" and "Bottom". Written whole.
  int GetRectHighIndex(QStringView path) const;  // -1 when missing or no integer
  std::vector<TVQKRect> ReadRects(QStringView path) const;
  void WriteRects(QStringView path, const std::vector<TVQKRect>& rects);

  // A font of a key: the values below its child "TFont". Values that are missing keep what
  // font holds.
  void ReadFont(QStringView path, TVQKFontValues& font) const;
  void WriteFont(QStringView path, const TVQKFontValues& font);

  // A multilingual value: the key carries "VQSP" ("ML" for texts, "FILE" for paths) and one
  // string value per language code. Writing replaces every child and stores only non-empty
  // texts, in the given order.
  std::vector<std::pair<QString, QString>> ReadMultiLanguage(QStringView path, bool& filePaths) const;
  void WriteMultiLanguage(QStringView path, bool filePaths, const std::vector<std::pair<QString, QString>>& texts);

 private:
  std::unique_ptr<TVQKArena> arena_;
  std::unique_ptr<TVQKArena> spareArena_;  // the memory of the tree before the last load
  TVQKNodeElement* root_ = nullptr;
  QStringList errors_;
};

// The text without the characters up to U+0020 at both ends, as values are read (the UTF-16
// form is in _4string.h).
QUtf8StringView TrimBlanksAndControls(QUtf8StringView text);

// True when the UTF-8 text and the UTF-16 text are the same characters.
bool SameText(QUtf8StringView utf8, QStringView text);
// The characters of a UTF-8 text from the tree, a leading U+FEFF included (QString::fromUtf8,
// and with it QUtf8StringView::toString, drops it as a byte-order mark).
QString ToQString(QUtf8StringView text);

// Undoes the seven escapes the writer puts into attribute values (&lt; &gt; &amp; &apos;
// &quot; &#x0D; &#x0A;) in one pass over the raw bytes between the quotes; every other byte and
// reference stays as it is, and no result is looked at again ("&amp;quot;" gives "&quot;").
QByteArray UnescapeAttrValue(QByteArrayView raw);
