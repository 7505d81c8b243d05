#include "config/store/FastVQKReader.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4string.h"
#include "foundation/base/_4XML.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr qsizetype kDeclarationLength = sizeof(kDeclaration) - 1;  // 38 bytes

// Deeper nesting than any configuration has is refused rather than walked, so a damaged or
// hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 1000;

// Parsing flags: no entity or character-reference expansion and no attribute normalisation
// (we take the raw text and undo exactly the escapes of the format), line ends normalised to LF,
// whitespace-only text kept (the loader decides), text at the top level kept so that we can
// report it.
constexpr unsigned kParseFlags =
    pugi::parse_eol | pugi::parse_ws_pcdata | pugi::parse_cdata | pugi::parse_fragment;

bool IsBlankOrControl(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0x20; });
}

bool IsXmlChar(char32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void AppendCodePoint(QString& text, char32_t code) {
  if (code >= 0x10000) {
    text += QChar(char16_t(0xD800 + ((code - 0x10000) >> 10)));
    text += QChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
  } else {
    text += QChar(char16_t(code));
  }
}

// A reference "&...;" starting at p: its length including "&" and ";", or 0 when p does not
// start a well-formed one.
size_t ReferenceLength(const char* p) {
  size_t i = 1;
  if (p[i] == '#') {
    ++i;
    const bool hex = p[i] == 'x';
    if (hex) ++i;
    const size_t digits = i;
    while (hex ? std::isxdigit(static_cast<unsigned char>(p[i])) : std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
    if (i == digits) return 0;
  } else {
    const auto nameChar = [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
             static_cast<unsigned char>(c) >= 0x80;
    };
    if (!nameChar(p[i]) || std::isdigit(static_cast<unsigned char>(p[i]))) return 0;
    while (nameChar(p[i])) ++i;
  }
  return p[i] == ';' ? i + 1 : 0;
}

bool OnlyWhitespaceFrom(QByteArrayView bytes, qsizetype offset) {
  for (qsizetype i = offset; i < bytes.size(); ++i)
    if (!std::isspace(static_cast<unsigned char>(bytes[i]))) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Elements

void TVQKNodeElement::Clear() {
  name_.clear();
  text_.clear();
  attributes_.clear();
  children_.clear();
}

const QString* TVQKNodeElement::FindAttribute(QStringView name) const {
  for (const auto& [key, value] : attributes_)
    if (key == name) return &value;
  return nullptr;
}

void TVQKNodeElement::SetAttribute(const QString& name, const QString& value) {
  for (auto& [key, stored] : attributes_) {
    if (key == name) {
      stored = value;
      return;
    }
  }
  attributes_.emplace_back(name, value);
}

void TVQKNodeElement::RemoveAttribute(QStringView name) {
  std::erase_if(attributes_, [&](const auto& attribute) { return attribute.first == name; });
}

TVQKNodeElement* TVQKNodeElement::AddChild(std::unique_ptr<TVQKNodeElement> child) {
  if (child->name_.isEmpty()) throw Exception(QString::fromUtf16(SEmptyTagName));
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

TVQKNodeElement* TVQKNodeElement::AddNewChild(TVQKNodeElement* parent, const QString& name) {
  auto child = std::make_unique<TVQKNodeElement>(parent);
  child->name_ = name;
  return parent->AddChild(std::move(child));
}

void TVQKNodeElement::RemoveChild(const TVQKNodeElement* child) {
  std::erase_if(children_, [&](const auto& owned) { return owned.get() == child; });
}

TVQKNodeElement* TVQKNodeElement::FindChild(QStringView name) const {
  for (const auto& child : children_)
    if (child->name_ == name) return child.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading

QByteArray UnescapeAttrValue(QByteArrayView raw) {
  QByteArray result;
  result.reserve(raw.size());
  static constexpr std::pair<std::string_view, char> kForms[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&#x0D;", '\r'}, {"&#x0A;", '\n'}};
  const std::string_view text(raw.data(), size_t(raw.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const auto form = std::find_if(std::begin(kForms), std::end(kForms),
                                     [&](const auto& f) { return text.substr(i, f.first.size()) == f.first; });
      if (form != std::end(kForms)) {
        result.append(form->second);
        i += form->first.size() - 1;
        continue;
      }
    }
    result.append(text[i]);
  }
  return result;
}

// Builds an element tree from a parsed document and collects what makes the document not
// well-formed beyond what the parser checks itself.
class VQKTreeBuilder {
 public:
  VQKTreeBuilder(QByteArrayView original, const char* buffer, const QString& fileName)
      : original_(original), buffer_(buffer), fileName_(fileName) {}

  std::unique_ptr<TVQKNodeElement> Build(const pugi::xml_document& document) {
    std::unique_ptr<TVQKNodeElement> root;
    for (const pugi::xml_node node : document.children()) {
      if (node.type() == pugi::node_element) {
        if (root) {
          Error(node.name(), QStringLiteral("More than one root element"));
          break;
        }
        root = std::make_unique<TVQKNodeElement>();
        root->name_ = Name(node.name());
        AddElementContent(node, *root, 1);
      } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        QString text;
        if (!Decode(node.value(), std::strlen(node.value()), text) || !IsBlankOrControl(text))
          Error(node.value(), QStringLiteral("Text outside the root element"));
      }
    }
    if (!root && errors_.isEmpty()) Error(buffer_ + original_.size(), QStringLiteral("No root element"));
    return root;
  }

  void Error(const char* at, const QString& description) {
    const qsizetype offset = std::clamp<qsizetype>(at - buffer_, 0, original_.size());
    AddError(offset, description);
  }

  void AddError(qsizetype offset, const QString& description) {
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
      const char c = original_[i];
      if (c == '\n' || (c == '\r' && (i + 1 >= original_.size() || original_[i + 1] != '\n'))) {
        ++line;
        lineStart = i + 1;
      }
    }
    const qsizetype column = offset - lineStart + 1;
    QString where = QStringLiteral("line %1, column %2").arg(line).arg(column);
    if (!fileName_.isEmpty()) where += QStringLiteral(" of \"%1\"").arg(fileName_);
    errors_ << QStringLiteral("Fatal error at %1: %2").arg(where, description);
  }

  const QStringList& Errors() const { return errors_; }

 private:
  void AddElementContent(const pugi::xml_node node, TVQKNodeElement& element, int depth) {
    if (depth > kMaxDepth) {
      Error(node.name(), QStringLiteral("Elements nested more than %1 levels deep").arg(kMaxDepth));
      return;
    }
    for (const pugi::xml_attribute attribute : node.attributes()) AddAttribute(attribute, element);
    for (const pugi::xml_node child : node.children()) {
      switch (child.type()) {
        case pugi::node_element: {
          auto owned = std::make_unique<TVQKNodeElement>(&element);
          owned->name_ = Name(child.name());
          TVQKNodeElement& added = *owned;
          element.children_.push_back(std::move(owned));
          AddElementContent(child, added, depth + 1);
          if (!errors_.isEmpty()) return;
          break;
        }
        case pugi::node_pcdata: AddCharacterData(child.value(), element); break;
        case pugi::node_cdata: {
          QString piece;
          if (Decode(child.value(), std::strlen(child.value()), piece)) AddPiece(piece, element);
          else Error(child.value(), QStringLiteral("Invalid UTF-8 byte sequence"));
          break;
        }
        default: break;
      }
    }
    element.text_ = NormalizeLineBreaks(element.text_);
  }

  void AddAttribute(const pugi::xml_attribute attribute, TVQKNodeElement& element) {
    const char* raw = attribute.value();
    const size_t length = std::strlen(raw);
    for (size_t i = 0; i < length; ++i) {
      if (raw[i] == '<') {
        Error(raw + i, QStringLiteral("'<' in an attribute value"));
        return;
      }
      if (raw[i] == '&' && ReferenceLength(raw + i) == 0) {
        Error(raw + i, QStringLiteral("'&' that starts no reference"));
        return;
      }
    }
    const QString name = Name(attribute.name());
    if (element.FindAttribute(name)) {
      Error(attribute.name(), QStringLiteral("Attribute \"%1\" given twice").arg(name));
      return;
    }
    QString value;
    const bool ok = std::memchr(raw, '&', length) ? Decode(UnescapeAttrValue(QByteArrayView(raw, qsizetype(length))), value)
                                                  : Decode(raw, length, value);
    if (!ok) Error(raw, QStringLiteral("Invalid UTF-8 byte sequence"));
    element.attributes_.emplace_back(name, value);
  }

  // Character data as the format's reader has always seen it: runs of text with character
  // references resolved, split at each named entity reference, which is delivered on its own.
  void AddCharacterData(const char* raw, TVQKNodeElement& element) {
    const size_t length = std::strlen(raw);
    if (!std::memchr(raw, '&', length)) {
      QString piece;
      if (Decode(raw, length, piece)) AddPiece(piece, element);
      else Error(raw, QStringLiteral("Invalid UTF-8 byte sequence"));
      return;
    }
    QString piece;
    const char* segment = raw;
    const char* p = raw;
    const auto flushSegment = [&]() {
      QString decoded;
      if (!Decode(segment, size_t(p - segment), decoded)) {
        Error(segment, QStringLiteral("Invalid UTF-8 byte sequence"));
        return false;
      }
      piece += decoded;
      return true;
    };
    while (*p) {
      if (*p != '&') {
        ++p;
        continue;
      }
      if (!flushSegment()) return;
      const size_t referenceLength = ReferenceLength(p);
      if (referenceLength == 0) {
        Error(p, QStringLiteral("'&' that starts no reference"));
        return;
      }
      const std::string_view reference(p + 1, referenceLength - 2);
      if (reference[0] == '#') {
        const bool hex = reference.size() > 1 && reference[1] == 'x';
        char32_t code = 0;
        bool valid = true;
        for (const char digit : reference.substr(hex ? 2 : 1)) {
          const int value = std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : (std::tolower(digit) - 'a' + 10);
          code = code * (hex ? 16 : 10) + char32_t(value);
          if (code > 0x10FFFF) valid = false;
        }
        if (!valid || !IsXmlChar(code)) {
          Error(p, QStringLiteral("Character reference to an invalid character"));
          return;
        }
        AppendCodePoint(piece, code);
      } else {
        QChar entity;
        if (reference == "amp") entity = u'&';
        else if (reference == "lt") entity = u'<';
        else if (reference == "gt") entity = u'>';
        else if (reference == "apos") entity = u'\'';
        else if (reference == "quot") entity = u'"';
        else {
          Error(p, QStringLiteral("Undefined entity \"%1\"").arg(QString::fromUtf8(reference.data(), qsizetype(reference.size()))));
          return;
        }
        AddPiece(piece, element);
        piece.clear();
        element.text_ += entity;
      }
      p += referenceLength;
      segment = p;
    }
    if (flushSegment()) AddPiece(piece, element);
  }

  // Blanks and line breaks between elements only count once the element has text.
  static void AddPiece(const QString& piece, TVQKNodeElement& element) {
    if (piece.isEmpty() || (element.text_.isEmpty() && IsBlankOrControl(piece))) return;
    element.text_ += piece;
  }

  // Names repeat throughout a file; one shared copy of each saves most of the allocations.
  QString Name(const char* raw) {
    const std::string_view key(raw);
    const auto found = names_.find(key);
    if (found != names_.end()) return found->second;
    QString name;
    if (!Decode(raw, key.size(), name)) Error(raw, QStringLiteral("Invalid UTF-8 byte sequence"));
    names_.emplace(key, name);
    return name;
  }

  static bool Decode(const QByteArray& bytes, QString& text) { return Decode(bytes.constData(), size_t(bytes.size()), text); }

  // UTF-8, also in the older form where each surrogate of a pair is its own 3-byte sequence.
  static bool Decode(const char* bytes, size_t length, QString& text) {
    const bool ascii = std::all_of(bytes, bytes + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      text = QString::fromLatin1(bytes, qsizetype(length));
      return true;
    }
    text = Utf8ToWide(QByteArray::fromRawData(bytes, qsizetype(length)));
    return !text.isEmpty();  // Utf8ToWide gives nothing for a damaged sequence
  }

  QByteArrayView original_;
  const char* buffer_;
  QString fileName_;
  QStringList errors_;
  std::unordered_map<std::string_view, QString> names_;
};

TVQKConnector::TVQKConnector() : root_(std::make_unique<TVQKNodeElement>()) { Clear(); }

void TVQKConnector::Clear() {
  root_->Clear();
  root_->SetName(QString::fromUtf16(SVQKRootName));
}

bool TVQKConnector::Load(QByteArrayView bytes, QStringList* errors, const QString& fileName) {
  errors_.clear();
  // The parser works in place on its own copy; error positions are counted in the original.
  QByteArray buffer(bytes.data(), bytes.size());
  pugi::xml_document document;
  const pugi::xml_parse_result result =
      document.load_buffer_inplace(buffer.data(), size_t(buffer.size()), kParseFlags, pugi::encoding_utf8);
  VQKTreeBuilder builder(bytes, buffer.constData(), fileName);
  std::unique_ptr<TVQKNodeElement> root;
  if (result)
    root = builder.Build(document);
  else if (result.status == pugi::status_end_element_mismatch && OnlyWhitespaceFrom(bytes, qsizetype(result.offset)))
    builder.AddError(qsizetype(result.offset), QStringLiteral("The file ends before all elements are closed"));
  else
    builder.AddError(qsizetype(result.offset), QString::fromLatin1(result.description()));
  errors_ = builder.Errors();
  if (errors) *errors += errors_;
  if (!errors_.isEmpty()) return false;
  // A failed load keeps the previous tree: only a whole, well-formed document replaces it.
  root_ = std::move(root);
  return true;
}

bool TVQKConnector::Load(TStream& stream, QStringList* errors, const QString& fileName) {
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    const qint64 position = std::clamp<qint64>(memory->Position(), 0, memory->Size());
    return Load(QByteArrayView(memory->Memory() + position, memory->Size() - position), errors, fileName);
  }
  const qint64 left = std::max<qint64>(0, stream.Size() - stream.Position());
  QByteArray bytes(left, Qt::Uninitialized);
  stream.ReadBuffer(bytes.data(), left);
  return Load(QByteArrayView(bytes), errors, fileName);
}

// ---------------------------------------------------------------------------------------------
// Saving

namespace {

void WriteElement(QByteArray& out, const TVQKNodeElement& element) {
  out.append("\r\n<", 3);
  AppendXmlAttrValue(out, element.Name());
  for (int i = 0; i < element.AttributeCount(); ++i) {
    out.append(' ');
    out.append(element.AttributeName(i).toUtf8());
    out.append("=\"", 2);
    AppendXmlAttrValue(out, element.AttributeValue(i));
    out.append('"');
  }
  out.append('>');
  AppendXmlAttrValue(out, element.Text());
  for (int i = 0; i < element.ChildCount(); ++i) WriteElement(out, *element.ChildAt(i));
  if (element.ChildCount() > 0) out.append("\r\n", 2);
  out.append("</", 2);
  AppendXmlAttrValue(out, element.Name());
  out.append('>');
}

}  // namespace

QByteArray TVQKConnector::SaveToBytes() const {
  QByteArray out;
  out.reserve(256 * 1024);
  out.append(kDeclaration, kDeclarationLength);
  WriteElement(out, *root_);
  return out;
}

void TVQKConnector::Save(TStream& target) const {
  const QByteArray bytes = SaveToBytes();
  target.WriteBuffer(bytes.constData(), bytes.size());
}

// ---------------------------------------------------------------------------------------------
// Key paths

TVQKNodeElement* TVQKConnector::FindChild(QStringView name, const TVQKNodeElement* element) {
  return element ? element->FindChild(name) : nullptr;
}

TVQKNodeElement* TVQKConnector::FindNode(QStringView path, bool create, bool* created) {
  if (created) *created = false;
  TVQKNodeElement* parent = nullptr;
  TVQKNodeElement* current = root_.get();
  QStringView name;
  QStringView rest = path;
  for (;;) {
    if (!current) {
      if (!create) return nullptr;
      current = TVQKNodeElement::AddNewChild(parent, name.toString());
      if (created) *created = true;
    }
    if (rest.isEmpty()) return current;
    const qsizetype delimiter = rest.indexOf(u'\\');
    name = delimiter < 0 ? rest : rest.left(delimiter);
    rest = delimiter < 0 ? QStringView() : rest.mid(delimiter + 1);
    parent = current;
    current = parent->FindChild(name);
  }
}

const TVQKNodeElement* TVQKConnector::FindNode(QStringView path) const {
  return const_cast<TVQKConnector*>(this)->FindNode(path, false);
}

QString TVQKConnector::GetText(QStringView path, const QString& defaultText) const {
  const TVQKNodeElement* element = FindNode(path);
  return element ? element->Text() : defaultText;
}

bool TVQKConnector::SetText(QStringView path, const QString& text) {
  bool created = false;
  TVQKNodeElement* element = FindNode(path, true, &created);
  if (element->Text() == text) return created;
  element->SetText(text);
  return true;
}

bool TVQKConnector::GetAttribute(QStringView path, QStringView name, QString& value) const {
  const TVQKNodeElement* element = FindNode(path);
  const QString* found = element ? element->FindAttribute(name) : nullptr;
  value = found ? *found : QString();
  return found != nullptr;
}

bool TVQKConnector::SetAttribute(QStringView path, const QString& name, const QString& value) {
  bool created = false;
  TVQKNodeElement* element = FindNode(path, true, &created);
  const QString* found = element->FindAttribute(name);
  if (found && *found == value) return created;
  element->SetAttribute(name, value);
  return true;
}

void TVQKConnector::RemoveAttribute(QStringView path, QStringView name) {
  if (TVQKNodeElement* element = FindNode(path, false)) element->RemoveAttribute(name);
}

void TVQKConnector::ClearText(QStringView path) {
  if (TVQKNodeElement* element = FindNode(path, false)) element->SetText(QString());
}

void TVQKConnector::DeleteNode(QStringView path) {
  TVQKNodeElement* element = FindNode(path, false);
  if (!element) return;
  if (TVQKNodeElement* parent = element->Parent()) {
    parent->RemoveChild(element);
    return;
  }
  // The root is emptied but keeps its name: a nameless root would make the next save unreadable.
  const QString name = element->Name();
  element->Clear();
  element->SetName(name);
}

QStringList TVQKConnector::GetChildNames(QStringView path) const {
  QStringList names;
  if (const TVQKNodeElement* element = FindNode(path))
    for (int i = 0; i < element->ChildCount(); ++i) names << element->ChildAt(i)->Name();
  return names;
}

std::vector<std::pair<QString, QString>> TVQKConnector::GetAttributes(QStringView path) const {
  std::vector<std::pair<QString, QString>> attributes;
  if (const TVQKNodeElement* element = FindNode(path))
    for (int i = 0; i < element->AttributeCount(); ++i)
      attributes.emplace_back(element->AttributeName(i), element->AttributeValue(i));
  return attributes;
}

bool TVQKConnector::PathHasAttributeValue(QStringView path, QStringView name, QStringView value) const {
  const auto has = [&](const TVQKNodeElement* element) {
    const QString* found = element->FindAttribute(name);
    return found && *found == value;
  };
  const TVQKNodeElement* current = root_.get();
  if (has(current)) return true;
  QStringView rest = path;
  while (!rest.isEmpty()) {
    const qsizetype delimiter = rest.indexOf(u'\\');
    const QStringView part = delimiter < 0 ? rest : rest.left(delimiter);
    rest = delimiter < 0 ? QStringView() : rest.mid(delimiter + 1);
    current = current->FindChild(part);
    if (!current) return false;
    if (has(current)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Typed values and composites

namespace {

constexpr char16_t kTypeLetters[] = {u's', u'i', u'b', u'l'};

QStringView TrimBlanksAndControls(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin].unicode() <= 0x20) ++begin;
  while (end > begin && text[end - 1].unicode() <= 0x20) --end;
  return text.mid(begin, end - begin);
}

// The payload when the element exists and its value has the letter.
bool ReadPayload(const TVQKConnector& connector, QStringView path, char16_t letter, QStringView& payload) {
  const TVQKNodeElement* element = connector.FindNode(path);
  if (!element) return false;
  const QStringView value = TrimBlanksAndControls(element->Text());
  if (value.isEmpty() || value[0] != letter) return false;
  payload = value.mid(1);
  return true;
}

QString ChildPath(QStringView path, const QString& name) {
  return path.isEmpty() ? name : path.toString() + u'\\' + name;
}

QString RectElementPath(QStringView path, int index) {
  return ChildPath(path, QStringLiteral("Rect\\TRect") + QString::number(index));
}

// A damaged "Count" must not make a reader build millions of rectangles.
constexpr int kMaxRectHighIndex = 65535;

}  // namespace

bool TVQKConnector::ReadRawValue(QStringView path, TVQKValueType& type, QString& payload) const {
  payload.clear();
  const TVQKNodeElement* element = FindNode(path);
  if (!element) return false;
  const QStringView value = TrimBlanksAndControls(element->Text());
  if (value.isEmpty()) return false;
  payload = value.mid(1).toString();
  for (int i = 0; i < 4; ++i) {
    if (value[0] == kTypeLetters[i]) {
      type = TVQKValueType(i);
      return true;
    }
  }
  return false;
}

bool TVQKConnector::WriteRawValue(QStringView path, TVQKValueType type, const QString& payload) {
  return SetText(path, QChar(kTypeLetters[int(type)]) + payload);
}

QString TVQKConnector::ReadString(QStringView path, const QString& defaultValue) const {
  QStringView payload;
  return ReadPayload(*this, path, u's', payload) ? payload.toString() : defaultValue;
}

bool TVQKConnector::WriteString(QStringView path, const QString& value) { return SetText(path, u's' + value); }

int TVQKConnector::ReadInteger(QStringView path, int defaultValue) const {
  QStringView payload;
  if (!ReadPayload(*this, path, u'i', payload)) return defaultValue;
  const QString digits = payload.toString();
  return IsIntegerText(digits) ? digits.toInt() : defaultValue;
}

bool TVQKConnector::WriteInteger(QStringView path, int value) { return SetText(path, u'i' + QString::number(value)); }

bool TVQKConnector::ReadBool(QStringView path, bool defaultValue) const {
  QStringView payload;
  return ReadPayload(*this, path, u'b', payload) ? payload != u"False" : defaultValue;
}

bool TVQKConnector::WriteBool(QStringView path, bool value) {
  return SetText(path, value ? QStringLiteral("bTrue") : QStringLiteral("bFalse"));
}

double TVQKConnector::ReadFloat(QStringView path, double defaultValue) const {
  QStringView payload;
  return ReadPayload(*this, path, u's', payload) ? DotTextToFloat(payload.toString()) : defaultValue;
}

bool TVQKConnector::WriteFloat(QStringView path, double value) { return SetText(path, u's' + FloatToWideStrDot(value)); }

bool TVQKConnector::ReadList(QStringView path, QStringList& items) const {
  items.clear();
  QStringView payload;
  if (!ReadPayload(*this, path, u'l', payload)) return false;
  if (payload.isEmpty()) return true;
  // Each item's first character is its type letter, dropped whatever it is.
  for (const QStringView item : payload.split(u'|')) items << UnescapeHashPipe(item.mid(1).toString());
  return true;
}

bool TVQKConnector::WriteList(QStringView path, const QStringList& items) {
  QString value = QStringLiteral("l");
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i > 0) value += u'|';
    value += u's' + EscapeHashPipe(items[i]);
  }
  return SetText(path, value);
}

int TVQKConnector::ReadAttributeInt(QStringView path, QStringView name, int defaultValue) const {
  QString value;
  return GetAttribute(path, name, value) && IsIntegerText(value) ? value.toInt() : defaultValue;
}

bool TVQKConnector::WriteAttributeInt(QStringView path, const QString& name, int value) {
  return SetAttribute(path, name, QString::number(value));
}

bool TVQKConnector::ReadAttributeBool(QStringView path, QStringView name, bool defaultValue) const {
  QString value;
  GetAttribute(path, name, value);
  return value.isEmpty() ? defaultValue : IsTrueText(value);
}

bool TVQKConnector::WriteAttributeBool(QStringView path, const QString& name, bool value) {
  return SetAttribute(path, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TVQKConnector::ReadAttributeFloat(QStringView path, QStringView name, double defaultValue) const {
  QString value;
  return GetAttribute(path, name, value) ? DotTextToFloat(value) : defaultValue;
}

bool TVQKConnector::WriteAttributeFloat(QStringView path, const QString& name, double value) {
  return SetAttribute(path, name, FloatToWideStrDot(value));
}

int TVQKConnector::GetRectHighIndex(QStringView path) const {
  return ReadAttributeInt(ChildPath(path, QStringLiteral("Rect")), u"Count", -1);
}

std::vector<TVQKRect> TVQKConnector::ReadRects(QStringView path) const {
  std::vector<TVQKRect> rects;
  const int highIndex = std::min(GetRectHighIndex(path), kMaxRectHighIndex);
  for (int n = 0; n <= highIndex; ++n) {
    const QString element = RectElementPath(path, n);
    rects.push_back({ReadAttributeInt(element, u"Left", 0), ReadAttributeInt(element, u"Top", 0),
                     ReadAttributeInt(element, u"Right", 0), ReadAttributeInt(element, u"Bottom", 0)});
  }
  return rects;
}

void TVQKConnector::WriteRects(QStringView path, const std::vector<TVQKRect>& rects) {
  const QString rectPath = ChildPath(path, QStringLiteral("Rect"));
  DeleteNode(rectPath);
  WriteAttributeInt(rectPath, QStringLiteral("Count"), int(rects.size()) - 1);
  for (size_t n = 0; n < rects.size(); ++n) {
    const QString element = RectElementPath(path, int(n));
    WriteAttributeInt(element, QStringLiteral("Top"), rects[n].Top);
    WriteAttributeInt(element, QStringLiteral("Left"), rects[n].Left);
    WriteAttributeInt(element, QStringLiteral("Right"), rects[n].Right);
    WriteAttributeInt(element, QStringLiteral("Bottom"), rects[n].Bottom);
  }
}

void TVQKConnector::ReadFont(QStringView path, TVQKFontValues& font) const {
  const QString fontPath = ChildPath(path, QStringLiteral("TFont"));
  font.CharSet = ReadInteger(ChildPath(fontPath, QStringLiteral("CharSet")), font.CharSet);
  font.Color = ReadString(ChildPath(fontPath, QStringLiteral("Color")), font.Color);
  font.Name = ReadString(ChildPath(fontPath, QStringLiteral("Name")), font.Name);
  font.Pitch = ReadInteger(ChildPath(fontPath, QStringLiteral("Pitch")), font.Pitch);
  font.Size = ReadInteger(ChildPath(fontPath, QStringLiteral("Size")), font.Size);
  font.Style = ReadInteger(ChildPath(fontPath, QStringLiteral("Style")), font.Style);
}

void TVQKConnector::WriteFont(QStringView path, const TVQKFontValues& font) {
  const QString fontPath = ChildPath(path, QStringLiteral("TFont"));
  WriteInteger(ChildPath(fontPath, QStringLiteral("CharSet")), font.CharSet);
  WriteString(ChildPath(fontPath, QStringLiteral("Color")), font.Color);
  WriteString(ChildPath(fontPath, QStringLiteral("Name")), font.Name);
  WriteInteger(ChildPath(fontPath, QStringLiteral("Pitch")), font.Pitch);
  WriteInteger(ChildPath(fontPath, QStringLiteral("Size")), font.Size);
  WriteInteger(ChildPath(fontPath, QStringLiteral("Style")), font.Style);
}

std::vector<std::pair<QString, QString>> TVQKConnector::ReadMultiLanguage(QStringView path, bool& filePaths) const {
  std::vector<std::pair<QString, QString>> texts;
  QString kind;
  GetAttribute(path, u"VQSP", kind);
  filePaths = kind == u"FILE";
  for (const QString& code : GetChildNames(path)) texts.emplace_back(code, ReadString(ChildPath(path, code), QString()));
  return texts;
}

void TVQKConnector::WriteMultiLanguage(QStringView path, bool filePaths,
                                       const std::vector<std::pair<QString, QString>>& texts) {
  TVQKNodeElement* element = FindNode(path, true);
  while (element->ChildCount() > 0) element->RemoveChild(element->ChildAt(element->ChildCount() - 1));
  SetAttribute(path, QStringLiteral("VQSP"), filePaths ? QStringLiteral("FILE") : QStringLiteral("ML"));
  for (const auto& [code, text] : texts)
    if (!text.isEmpty()) WriteString(ChildPath(path, code), text);
}
