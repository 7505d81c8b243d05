#include "config/store/FastVQKReader.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4string.h"
#include "foundation/base/_4XML.h"

#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr qsizetype kDeclarationLength = sizeof(kDeclaration) - 1;  // 38 bytes

// Deeper nesting than any configuration has is refused rather than walked, so a damaged or
// hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 1000;

// Parsing flags: no entity or character-reference expansion and no attribute normalisation
// (we take the raw text and undo exactly the escapes of the format), line ends normalised to LF,
// text at the top level kept so that we can report it. Runs of whitespace alone between tags
// are left out: they never belong to a text the format's writer produces. The first text of an
// element is kept in the element itself, which halves the nodes a configuration file makes.
constexpr unsigned kParseFlags =
    pugi::parse_eol | pugi::parse_cdata | pugi::parse_fragment | pugi::parse_embed_pcdata;

// Only blanks and control characters (up to U+0020).
template <typename Char>
bool AllBlankOrControl(const Char* begin, const Char* end) {
  return std::all_of(begin, end, [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= 0x20; });
}

bool IsXmlChar(char32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// A reference "&...;" starting at p: its length including "&" and ";", or 0 when p does not
// start a well-formed one.
size_t ReferenceLength(const char* p) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto hexDigit = [&](char c) { return digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); };
  const auto nameChar = [&](char c) {
    return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || digit(c) || c == '_' || c == '-' || c == '.' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  size_t i = 1;
  if (p[i] == '#') {
    ++i;
    const bool hex = p[i] == 'x';
    if (hex) ++i;
    const size_t digits = i;
    while (hex ? hexDigit(p[i]) : digit(p[i])) ++i;
    if (i == digits) return 0;
  } else {
    if (!nameChar(p[i]) || digit(p[i])) return 0;
    while (nameChar(p[i])) ++i;
  }
  return p[i] == ';' ? i + 1 : 0;
}

// What a look at the bytes of a text found.
struct TextMarks {
  bool ampersand = false;
  bool lineFeed = false;
  bool lessThan = false;
};

// Every text the loader decodes may be read, and its decoded form written, this far beyond its
// end: the parse buffer and the arena keep that much room, so that short texts need no byte
// loop of their own.
constexpr size_t kSlack = 16;

// Widens the leading ASCII bytes of src into dst and notes the marks among them; returns how
// many bytes were ASCII (all of them, or the place of the first other byte).
size_t WidenAscii(const char* src, size_t length, char16_t* dst, TextMarks& marks) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i ampersand = _mm_set1_epi8('&'), lineFeed = _mm_set1_epi8('\n'), lessThan = _mm_set1_epi8('<');
  unsigned amp = 0, lf = 0, lt = 0;
  for (size_t i = 0; i < length; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const unsigned valid = length - i >= 16 ? 0xFFFFu : (1u << (length - i)) - 1;
    if (const unsigned high = unsigned(_mm_movemask_epi8(chunk)) & valid) return i + size_t(std::countr_zero(high));
    amp |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, ampersand))) & valid;
    lf |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lineFeed))) & valid;
    lt |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lessThan))) & valid;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(chunk, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(chunk, zero));
  }
  marks = {amp != 0, lf != 0, lt != 0};
  return length;
#else
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(src[i]);
    if (c >= 0x80) return i;
    marks.ampersand |= c == '&';
    marks.lineFeed |= c == '\n';
    marks.lessThan |= c == '<';
    dst[i] = c;
  }
  return length;
#endif
}

bool OnlyWhitespaceFrom(QByteArrayView bytes, qsizetype offset) {
  for (qsizetype i = offset; i < bytes.size(); ++i)
    if (!std::isspace(static_cast<unsigned char>(bytes[i]))) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Memory of a tree

// Bump allocation in growing chunks: a load makes tens of thousands of elements and texts, and
// allocating and freeing each on its own would cost many times the parse. Everything goes back
// at once with the arena.
class TVQKArena {
 public:
  TVQKArena() = default;
  TVQKArena(const TVQKArena&) = delete;
  TVQKArena& operator=(const TVQKArena&) = delete;

  [[gnu::always_inline]] void* Allocate(size_t size, size_t alignment) {
    std::uintptr_t p = (cursor_ + alignment - 1) & ~std::uintptr_t(alignment - 1);
    if (p + size > end_) {
      AddChunk(size + alignment);
      p = (cursor_ + alignment - 1) & ~std::uintptr_t(alignment - 1);
    }
    cursor_ = p + size;
    return reinterpret_cast<void*>(p);
  }

  char16_t* AllocateChars(qsizetype count) {
    return static_cast<char16_t*>(Allocate(size_t(count) * sizeof(char16_t), alignof(char16_t)));
  }

  // Gives back the unused end of the most recent allocation.
  void Shrink(char16_t* start, qsizetype allocated, qsizetype used) {
    if (reinterpret_cast<std::uintptr_t>(start + allocated) == cursor_)
      cursor_ = reinterpret_cast<std::uintptr_t>(start + used);
  }

  QStringView Store(QStringView text) {
    if (text.isEmpty()) return {};
    char16_t* chars = AllocateChars(text.size());
    std::memcpy(chars, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return {chars, text.size()};
  }

  TVQKNodeElement* NewElement(TVQKNodeElement* parent) {
    static_assert(std::is_trivially_destructible_v<TVQKNodeElement>);
    return new (Allocate(sizeof(TVQKNodeElement), alignof(TVQKNodeElement))) TVQKNodeElement(*this, parent);
  }

  TVQKNodeElement::Attribute* NewAttributes(int count) {
    return static_cast<TVQKNodeElement::Attribute*>(
        Allocate(sizeof(TVQKNodeElement::Attribute) * size_t(count), alignof(TVQKNodeElement::Attribute)));
  }

  // Empties the arena but keeps its memory for the next tree.
  void Reset() {
    chunk_ = 0;
    cursor_ = end_ = 0;
    if (!chunks_.empty()) UseChunk(0);
  }

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> memory;
    size_t size;
  };

  [[gnu::noinline]] void AddChunk(size_t atLeast) {
    // The chunks of an earlier tree are used again in their order where they are large enough.
    size_t next = chunks_.empty() ? 0 : chunk_ + 1;
    while (next < chunks_.size() && chunks_[next].size < atLeast) ++next;
    if (next >= chunks_.size()) {
      const size_t size = std::max(atLeast, nextChunkSize_);
      nextChunkSize_ = std::min<size_t>(nextChunkSize_ * 2, 4 << 20);
      chunks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
      next = chunks_.size() - 1;
    }
    UseChunk(next);
  }

  void UseChunk(size_t index) {
    chunk_ = index;
    cursor_ = reinterpret_cast<std::uintptr_t>(chunks_[index].memory.get());
    end_ = cursor_ + chunks_[index].size;
  }

  std::vector<Chunk> chunks_;
  size_t chunk_ = 0;
  std::uintptr_t cursor_ = 0;
  std::uintptr_t end_ = 0;
  size_t nextChunkSize_ = 64 * 1024;
};

// ---------------------------------------------------------------------------------------------
// Elements

void TVQKNodeElement::SetName(QStringView name) {
  const QStringView stored = arena_->Store(name);
  name_ = stored.utf16();
  nameLength_ = stored.size();
}

void TVQKNodeElement::SetText(QStringView text) {
  const QStringView stored = arena_->Store(text);
  text_ = stored.utf16();
  textLength_ = stored.size();
}

void TVQKNodeElement::Clear() {
  name_ = text_ = nullptr;
  nameLength_ = textLength_ = 0;
  attributes_ = nullptr;
  attributeCount_ = attributeCapacity_ = 0;
  childCount_ = 0;
  firstChild_ = lastChild_ = nullptr;
}

bool TVQKNodeElement::FindAttribute(QStringView name, QStringView* value) const {
  for (int i = 0; i < attributeCount_; ++i) {
    if (attributes_[i].Name() == name) {
      if (value) *value = attributes_[i].Value();
      return true;
    }
  }
  return false;
}

void TVQKNodeElement::SetAttribute(QStringView name, QStringView value) {
  const QStringView storedValue = arena_->Store(value);
  for (int i = 0; i < attributeCount_; ++i) {
    if (attributes_[i].Name() == name) {
      attributes_[i].value = storedValue.utf16();
      attributes_[i].valueLength = storedValue.size();
      return;
    }
  }
  if (attributeCount_ == attributeCapacity_) {
    const int capacity = std::max(4, attributeCapacity_ * 2);
    Attribute* grown = arena_->NewAttributes(capacity);
    std::copy_n(attributes_, attributeCount_, grown);
    attributes_ = grown;
    attributeCapacity_ = capacity;
  }
  const QStringView storedName = arena_->Store(name);
  attributes_[attributeCount_++] = {storedName.utf16(), storedValue.utf16(), storedName.size(), storedValue.size()};
}

void TVQKNodeElement::RemoveAttribute(QStringView name) {
  const auto end = std::remove_if(attributes_, attributes_ + attributeCount_,
                                  [&](const Attribute& attribute) { return attribute.Name() == name; });
  attributeCount_ = int(end - attributes_);
}

TVQKNodeElement* TVQKNodeElement::ChildAt(int index) const {
  TVQKNodeElement* child = firstChild_;
  while (child && index-- > 0) child = child->nextSibling_;
  return child;
}

void TVQKNodeElement::AppendChild(TVQKNodeElement* child) {
  child->parent_ = this;
  child->nextSibling_ = nullptr;
  if (lastChild_)
    lastChild_->nextSibling_ = child;
  else
    firstChild_ = child;
  lastChild_ = child;
  ++childCount_;
}

TVQKNodeElement* TVQKNodeElement::AddNewChild(TVQKNodeElement* parent, QStringView name) {
  if (name.isEmpty()) throw Exception(QString::fromUtf16(SEmptyTagName));
  TVQKNodeElement* child = parent->arena_->NewElement(parent);
  child->SetName(name);
  parent->AppendChild(child);
  return child;
}

void TVQKNodeElement::RemoveChild(const TVQKNodeElement* child) {
  TVQKNodeElement* previous = nullptr;
  for (TVQKNodeElement* current = firstChild_; current; previous = current, current = current->nextSibling_) {
    if (current != child) continue;
    (previous ? previous->nextSibling_ : firstChild_) = current->nextSibling_;
    if (lastChild_ == current) lastChild_ = previous;
    --childCount_;
    return;
  }
}

TVQKNodeElement* TVQKNodeElement::FindChild(QStringView name) const {
  for (TVQKNodeElement* child = firstChild_; child; child = child->nextSibling_)
    if (child->Name() == name) return child;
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

// Builds an element tree in its own arena from a parsed document and collects what makes the
// document not well-formed beyond what the parser checks itself.
class VQKTreeBuilder {
 public:
  VQKTreeBuilder(std::unique_ptr<TVQKArena> arena, QByteArrayView original, const char* buffer, const QString& fileName)
      : arena_(std::move(arena)), original_(original), buffer_(buffer), fileName_(fileName) {}

  // Walks the document once, in document order.
  TVQKNodeElement* Build(const pugi::xml_document& document) {
    pugi::xml_node node = document.first_child();
    while (node && errors_.isEmpty()) {
      if (node.type() == pugi::node_element) {
        if (!OpenElementNode(node)) break;
        if (const pugi::xml_node child = node.first_child()) {
          node = child;
          continue;
        }
        CloseElement();
      } else {
        AddTextNode(node);
      }
      // On to the next sibling, closing the elements whose last child this was.
      pugi::xml_node next = node.next_sibling();
      while (!next && !open_.empty()) {
        CloseElement();
        node = node.parent();
        next = node.next_sibling();
      }
      node = next;
    }
    if (!root_ && errors_.isEmpty()) Error(buffer_ + original_.size(), QStringLiteral("No root element"));
    return errors_.isEmpty() ? root_ : nullptr;
  }

  std::unique_ptr<TVQKArena> TakeArena() { return std::move(arena_); }

  void Error(const char* at, const QString& description) {
    AddError(std::clamp<qsizetype>(at - buffer_, 0, original_.size()), description);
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
    QString where = QStringLiteral("line %1, column %2").arg(line).arg(offset - lineStart + 1);
    if (!fileName_.isEmpty()) where += QStringLiteral(" of \"%1\"").arg(fileName_);
    errors_ << QStringLiteral("Fatal error at %1: %2").arg(where, description);
  }

  const QStringList& Errors() const { return errors_; }

 private:
  struct OpenElement {
    TVQKNodeElement* element;
    bool lineFeed;  // its text holds an LF
  };

  // A new element with its attributes and its first text; false when that made an error.
  bool OpenElementNode(const pugi::xml_node node) {
    if (open_.size() >= size_t(kMaxDepth)) {
      Error(node.name(), QStringLiteral("Elements nested more than %1 levels deep").arg(kMaxDepth));
      return false;
    }
    TVQKNodeElement* element = arena_->NewElement(open_.empty() ? nullptr : open_.back().element);
    SetName(*element, node.name());
    if (open_.empty()) {
      if (root_) {
        Error(node.name(), QStringLiteral("More than one root element"));
        return false;
      }
      root_ = element;
    } else {
      open_.back().element->AppendChild(element);
    }
    open_.push_back({element, false});
    AddAttributes(node, *element);
    if (const char* text = node.value(); *text) AddCharacterData(text, *element, open_.back().lineFeed);
    return errors_.isEmpty();
  }

  void AddTextNode(const pugi::xml_node node) {
    const pugi::xml_node_type type = node.type();
    if (type != pugi::node_pcdata && type != pugi::node_cdata) return;
    const char* raw = node.value();
    if (open_.empty()) {
      if (!AllBlankOrControl(raw, raw + std::strlen(raw))) Error(raw, QStringLiteral("Text outside the root element"));
    } else if (type == pugi::node_pcdata) {
      AddCharacterData(raw, *open_.back().element, open_.back().lineFeed);
    } else {
      const size_t length = std::strlen(raw);
      QStringView piece;
      if (Decode(raw, length, piece)) {
        open_.back().lineFeed |= std::memchr(raw, '\n', length) != nullptr;
        AddPiece(piece, *open_.back().element);
      }
    }
  }

  void CloseElement() {
    const OpenElement& open = open_.back();
    if (open.lineFeed) open.element->SetText(NormalizeLineBreaks(open.element->Text().toString()));
    open_.pop_back();
  }

  void AddAttributes(const pugi::xml_node node, TVQKNodeElement& element) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
      const char* raw = attribute.value();
      const size_t length = std::strlen(raw);
      QStringView value;
      TextMarks marks;
      if (!Decode(raw, length, value, &marks)) return;
      if (marks.lessThan)
        return Error(static_cast<const char*>(std::memchr(raw, '<', length)), QStringLiteral("'<' in an attribute value"));
      if (marks.ampersand) {
        for (const char* p = raw; (p = std::strchr(p, '&')); ++p)
          if (ReferenceLength(p) == 0) return Error(p, QStringLiteral("'&' that starts no reference"));
        QByteArray unescaped = UnescapeAttrValue(QByteArrayView(raw, qsizetype(length)));
        const size_t unescapedLength = size_t(unescaped.size());
        unescaped.append(qsizetype(kSlack), '\0');
        if (!Decode(unescaped.constData(), unescapedLength, value, nullptr, raw)) return;
      }
      const QStringView name = Name(attribute.name());
      if (element.FindAttribute(name))
        return Error(attribute.name(), QStringLiteral("Attribute \"%1\" given twice").arg(name));
      if (element.attributeCount_ == element.attributeCapacity_) {
        const int capacity = std::max(4, 2 * element.attributeCapacity_);
        TVQKNodeElement::Attribute* grown = arena_->NewAttributes(capacity);
        std::copy_n(element.attributes_, element.attributeCount_, grown);
        element.attributes_ = grown;
        element.attributeCapacity_ = capacity;
      }
      element.attributes_[element.attributeCount_++] = {name.utf16(), value.utf16(), name.size(), value.size()};
    }
  }

  // Character data as the format's reader has always seen it: runs of text with character
  // references resolved, split at each named entity reference, which is delivered on its own;
  // a run of blanks and control characters only counts once the element has text.
  void AddCharacterData(const char* raw, TVQKNodeElement& element, bool& lineFeed) {
    const size_t length = std::strlen(raw);
    // Blanks and line breaks between elements, the most common run, are dropped undecoded.
    if (element.textLength_ == 0 && AllBlankOrControl(raw, raw + length)) return;
    if (!std::memchr(raw, '&', length)) {
      QStringView piece;
      TextMarks marks;
      if (!Decode(raw, length, piece, &marks)) return;
      lineFeed |= marks.lineFeed;
      AddPiece(piece, element);
      return;
    }
    // The decoded text is never longer than its bytes: every reference is longer than what it
    // stands for.
    const qsizetype room = qsizetype(length + kSlack);
    char16_t* const out = arena_->AllocateChars(room);
    qsizetype n = 0;
    bool started = element.textLength_ > 0;
    qsizetype pieceStart = 0;
    // The run since pieceStart ends: kept unless it is the first and only blanks.
    const auto endPiece = [&]() {
      if (!started && AllBlankOrControl(out + pieceStart, out + n)) n = pieceStart;
      started |= n > pieceStart;
    };
    const char* segment = raw;
    const char* p = raw;
    while ((p = std::strchr(p, '&'))) {
      const qsizetype written = DecodeInto(segment, size_t(p - segment), out + n, nullptr, segment);
      if (written < 0) return;
      n += written;
      const size_t referenceLength = ReferenceLength(p);
      if (referenceLength == 0) return Error(p, QStringLiteral("'&' that starts no reference"));
      const std::string_view reference(p + 1, referenceLength - 2);
      if (reference[0] == '#') {
        const bool hex = reference.size() > 1 && reference[1] == 'x';
        char32_t code = 0;
        bool valid = true;
        for (const char digit : reference.substr(hex ? 2 : 1)) {
          const int value = digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
          code = code * (hex ? 16 : 10) + char32_t(value);
          if (code > 0x10FFFF) valid = false;
        }
        if (!valid || !IsXmlChar(code)) return Error(p, QStringLiteral("Character reference to an invalid character"));
        if (code >= 0x10000) {
          out[n++] = char16_t(0xD800 + ((code - 0x10000) >> 10));
          out[n++] = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
          out[n++] = char16_t(code);
        }
      } else {
        char16_t entity = 0;
        if (reference == "amp") entity = u'&';
        else if (reference == "lt") entity = u'<';
        else if (reference == "gt") entity = u'>';
        else if (reference == "apos") entity = u'\'';
        else if (reference == "quot") entity = u'"';
        else
          return Error(p, QStringLiteral("Undefined entity \"%1\"").arg(QString::fromUtf8(reference.data(), qsizetype(reference.size()))));
        endPiece();
        out[n++] = entity;
        started = true;
        pieceStart = n;
      }
      p += referenceLength;
      segment = p;
    }
    const qsizetype written = DecodeInto(segment, std::strlen(segment), out + n, nullptr, segment);
    if (written < 0) return;
    n += written;
    endPiece();
    arena_->Shrink(out, room, n);
    lineFeed |= std::find(out, out + n, u'\n') != out + n;
    if (element.textLength_ == 0) {
      element.text_ = out;
      element.textLength_ = n;
    } else {
      AppendText(element, QStringView(out, n));
    }
  }

  // A decoded piece in the arena becomes the text as it is when the element has none yet.
  void AddPiece(QStringView piece, TVQKNodeElement& element) {
    if (element.textLength_ == 0) {
      if (!AllBlankOrControl(piece.utf16(), piece.utf16() + piece.size())) {
        element.text_ = piece.utf16();
        element.textLength_ = piece.size();
      }
      return;
    }
    AppendText(element, piece);
  }

  void AppendText(TVQKNodeElement& element, QStringView piece) {
    if (piece.isEmpty()) return;
    const qsizetype length = element.textLength_ + piece.size();
    char16_t* chars = arena_->AllocateChars(length);
    std::copy_n(element.text_, element.textLength_, chars);
    std::copy_n(piece.utf16(), piece.size(), chars + element.textLength_);
    element.text_ = chars;
    element.textLength_ = length;
  }

  void SetName(TVQKNodeElement& element, const char* raw) {
    const QStringView name = Name(raw);
    element.name_ = name.utf16();
    element.nameLength_ = name.size();
  }

  struct NameSlot {
    const char* bytes = nullptr;
    size_t length = 0;
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::uint64_t hash = 0;
    QStringView name;
  };

  // Names repeat throughout a file; each is decoded and stored once.
  QStringView Name(const char* raw) {
    // The first sixteen bytes (read at once, the parse buffer has the room) and the length tell
    // the names of a file apart; longer names are compared in full.
    std::uint64_t head = 0, tail = 0;
    std::memcpy(&head, raw, 8);
    std::memcpy(&tail, raw + 8, 8);
    size_t length = 0;
    if (const std::uint64_t zero = ZeroBytes(head)) {
      length = size_t(std::countr_zero(zero)) / 8;
      head &= (std::uint64_t(1) << (8 * length)) - 1;  // length < 8 here
      tail = 0;
    } else if (const std::uint64_t zeroTail = ZeroBytes(tail)) {
      length = 8 + size_t(std::countr_zero(zeroTail)) / 8;
      tail &= length == 8 ? 0 : (std::uint64_t(1) << (8 * (length - 8))) - 1;
    } else {
      length = 16 + std::strlen(raw + 16);
    }
    const std::uint64_t hash = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ length;
    size_t mask = names_.size() - 1;
    for (size_t i = size_t(hash >> 40) & mask;; i = (i + 1) & mask) {
      const NameSlot& slot = names_[i];
      if (!slot.bytes) break;
      if (slot.head == head && slot.tail == tail && slot.length == length &&
          (length <= 16 || std::memcmp(slot.bytes + 16, raw + 16, length - 16) == 0))
        return slot.name;
    }
    QStringView name;
    Decode(raw, length, name);
    if (2 * (nameCount_ + 1) > names_.size()) {
      std::vector<NameSlot> old(names_.size() * 2);
      old.swap(names_);
      mask = names_.size() - 1;
      for (const NameSlot& slot : old)
        if (slot.bytes) InsertName(slot, mask);
    }
    InsertName({raw, length, head, tail, hash, name}, mask);
    ++nameCount_;
    return name;
  }

  // One bit set in the bytes of value that are zero (the lowest set bit marks the first one).
  static std::uint64_t ZeroBytes(std::uint64_t value) {
    return (value - 0x0101010101010101ull) & ~value & 0x8080808080808080ull;
  }

  void InsertName(const NameSlot& entry, size_t mask) {
    size_t i = size_t(entry.hash >> 40) & mask;
    while (names_[i].bytes) i = (i + 1) & mask;
    names_[i] = entry;
  }

  // UTF-8 into out, also in the older form where each surrogate of a pair is its own 3-byte
  // sequence, noting the marks the bytes hold; out has room for length + kSlack units. Gives
  // the number of units, or -1 for a damaged sequence, which is an error (reported at where,
  // else at bytes).
  qsizetype DecodeInto(const char* bytes, size_t length, char16_t* out, TextMarks* marks, const char* where = nullptr) {
    TextMarks found;
    if (WidenAscii(bytes, length, out, found) == length) {
      if (marks) *marks = found;
      return qsizetype(length);
    }
    if (marks) {
      const auto has = [&](char c) { return std::memchr(bytes, c, length) != nullptr; };
      *marks = {has('&'), has('\n'), has('<')};
    }
    // Qt's decoder is strict and fast; what it refuses (the older surrogate form among it) goes
    // through the system's own decoder, which takes that form and refuses damaged sequences.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out), QByteArrayView(bytes, qsizetype(length)));
    if (!decoder.hasError()) return qsizetype(reinterpret_cast<const char16_t*>(end) - out);
    const QString decoded = Utf8ToWide(QByteArray::fromRawData(bytes, qsizetype(length)));
    if (decoded.isEmpty()) {  // Utf8ToWide gives nothing for a damaged sequence
      Error(where ? where : bytes, QStringLiteral("Invalid UTF-8 byte sequence"));
      return -1;
    }
    std::copy_n(decoded.utf16(), decoded.size(), out);
    return decoded.size();
  }

  // The same into the arena.
  bool Decode(const char* bytes, size_t length, QStringView& text, TextMarks* marks = nullptr,
              const char* where = nullptr) {
    const qsizetype room = qsizetype(length + kSlack);
    char16_t* chars = arena_->AllocateChars(room);
    const qsizetype used = DecodeInto(bytes, length, chars, marks, where);
    arena_->Shrink(chars, room, std::max<qsizetype>(used, 0));
    text = QStringView(chars, std::max<qsizetype>(used, 0));
    return used >= 0;
  }

  std::unique_ptr<TVQKArena> arena_;
  QByteArrayView original_;
  const char* buffer_;
  QString fileName_;
  QStringList errors_;
  std::vector<NameSlot> names_ = std::vector<NameSlot>(256);
  std::vector<OpenElement> open_;
  TVQKNodeElement* root_ = nullptr;
  size_t nameCount_ = 0;
};

TVQKConnector::TVQKConnector() : arena_(std::make_unique<TVQKArena>()) { Clear(); }

TVQKConnector::~TVQKConnector() = default;

void TVQKConnector::Clear() {
  arena_->Reset();
  root_ = arena_->NewElement(nullptr);
  root_->SetName(QStringView(SVQKRootName));
}

bool TVQKConnector::Load(QByteArrayView bytes, QStringList* errors, const QString& fileName) {
  errors_.clear();
  // The parser works in place on a copy; error positions are counted in the original. Copy and
  // tree memory are kept for the next load: a file object loads its file again after every
  // change.
  parseBuffer_.resize(bytes.size() + qsizetype(kSlack));
  if (!bytes.isEmpty()) std::memcpy(parseBuffer_.data(), bytes.data(), size_t(bytes.size()));
  std::memset(parseBuffer_.data() + bytes.size(), 0, kSlack);
  if (!spareArena_) spareArena_ = std::make_unique<TVQKArena>();
  spareArena_->Reset();
  pugi::xml_document document;
  const pugi::xml_parse_result result =
      document.load_buffer_inplace(parseBuffer_.data(), size_t(bytes.size()), kParseFlags, pugi::encoding_utf8);
  VQKTreeBuilder builder(std::move(spareArena_), bytes, parseBuffer_.constData(), fileName);
  TVQKNodeElement* root = nullptr;
  if (result)
    root = builder.Build(document);
  else if (result.status == pugi::status_end_element_mismatch && OnlyWhitespaceFrom(bytes, qsizetype(result.offset)))
    builder.AddError(qsizetype(result.offset), QStringLiteral("The file ends before all elements are closed"));
  else
    builder.AddError(qsizetype(result.offset), QString::fromLatin1(result.description()));
  errors_ = builder.Errors();
  if (errors) *errors += errors_;
  if (!errors_.isEmpty()) {
    spareArena_ = builder.TakeArena();
    return false;
  }
  // A failed load keeps the previous tree: only a whole, well-formed document replaces it.
  spareArena_ = std::move(arena_);
  arena_ = builder.TakeArena();
  root_ = root;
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

// Attribute names go out in UTF-8 as they are.
void AppendRawName(QByteArray& out, QStringView name) {
  if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; }))
    for (const QChar c : name) out.append(char(c.unicode()));
  else
    out.append(name.toUtf8());
}

void WriteElement(QByteArray& out, const TVQKNodeElement& element) {
  out.append("\r\n<", 3);
  AppendXmlAttrValue(out, element.Name());
  for (int i = 0; i < element.AttributeCount(); ++i) {
    out.append(' ');
    AppendRawName(out, element.AttributeName(i));
    out.append("=\"", 2);
    AppendXmlAttrValue(out, element.AttributeValue(i));
    out.append('"');
  }
  out.append('>');
  AppendXmlAttrValue(out, element.Text());
  for (const TVQKNodeElement* child = element.FirstChild(); child; child = child->NextSibling()) WriteElement(out, *child);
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
  TVQKNodeElement* current = root_;
  QStringView name;
  QStringView rest = path;
  for (;;) {
    if (!current) {
      if (!create) return nullptr;
      current = TVQKNodeElement::AddNewChild(parent, name);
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
  return element ? element->Text().toString() : defaultText;
}

bool TVQKConnector::SetText(QStringView path, QStringView text) {
  bool created = false;
  TVQKNodeElement* element = FindNode(path, true, &created);
  if (element->Text() == text) return created;
  element->SetText(text);
  return true;
}

bool TVQKConnector::GetAttribute(QStringView path, QStringView name, QString& value) const {
  const TVQKNodeElement* element = FindNode(path);
  QStringView found;
  const bool exists = element && element->FindAttribute(name, &found);
  value = found.toString();
  return exists;
}

bool TVQKConnector::SetAttribute(QStringView path, QStringView name, QStringView value) {
  bool created = false;
  TVQKNodeElement* element = FindNode(path, true, &created);
  QStringView found;
  if (element->FindAttribute(name, &found) && found == value) return created;
  element->SetAttribute(name, value);
  return true;
}

void TVQKConnector::RemoveAttribute(QStringView path, QStringView name) {
  if (TVQKNodeElement* element = FindNode(path, false)) element->RemoveAttribute(name);
}

void TVQKConnector::ClearText(QStringView path) {
  if (TVQKNodeElement* element = FindNode(path, false)) element->SetText(QStringView());
}

void TVQKConnector::DeleteNode(QStringView path) {
  TVQKNodeElement* element = FindNode(path, false);
  if (!element) return;
  if (TVQKNodeElement* parent = element->Parent()) {
    parent->RemoveChild(element);
    return;
  }
  // The root is emptied but keeps its name: a nameless root would make the next save unreadable.
  const QString name = element->Name().toString();
  Clear();
  root_->SetName(name);
}

QStringList TVQKConnector::GetChildNames(QStringView path) const {
  QStringList names;
  if (const TVQKNodeElement* element = FindNode(path))
    for (const TVQKNodeElement* child = element->FirstChild(); child; child = child->NextSibling())
      names << child->Name().toString();
  return names;
}

void TVQKConnector::GetAttributes(QStringView path, TMapStrToStr& attributes) const {
  attributes.Clear();
  attributes.SetSorted(false);
  if (const TVQKNodeElement* element = FindNode(path))
    for (int i = 0; i < element->AttributeCount(); ++i)
      attributes.SetValue(element->AttributeName(i).toString(), element->AttributeValue(i).toString());
}

bool TVQKConnector::PathHasAttributeValue(QStringView path, QStringView name, QStringView value) const {
  const auto has = [&](const TVQKNodeElement* element) {
    QStringView found;
    return element->FindAttribute(name, &found) && found == value;
  };
  const TVQKNodeElement* current = root_;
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

QStringView TrimBlanksAndControls(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin].unicode() <= 0x20) ++begin;
  while (end > begin && text[end - 1].unicode() <= 0x20) --end;
  return text.mid(begin, end - begin);
}

namespace {

constexpr char16_t kTypeLetters[] = {u's', u'i', u'b', u'l'};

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

bool TVQKConnector::WriteAttributeInt(QStringView path, QStringView name, int value) {
  return SetAttribute(path, name, QString::number(value));
}

bool TVQKConnector::ReadAttributeBool(QStringView path, QStringView name, bool defaultValue) const {
  QString value;
  GetAttribute(path, name, value);
  return value.isEmpty() ? defaultValue : IsTrueText(value);
}

bool TVQKConnector::WriteAttributeBool(QStringView path, QStringView name, bool value) {
  return SetAttribute(path, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TVQKConnector::ReadAttributeFloat(QStringView path, QStringView name, double defaultValue) const {
  QString value;
  return GetAttribute(path, name, value) ? DotTextToFloat(value) : defaultValue;
}

bool TVQKConnector::WriteAttributeFloat(QStringView path, QStringView name, double value) {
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
  while (element->FirstChild()) element->RemoveChild(element->FirstChild());
  SetAttribute(path, QStringLiteral("VQSP"), filePaths ? QStringLiteral("FILE") : QStringLiteral("ML"));
  for (const auto& [code, text] : texts)
    if (!text.isEmpty()) WriteString(ChildPath(path, code), text);
}
