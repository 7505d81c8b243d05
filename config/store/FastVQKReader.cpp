#include "config/store/FastVQKReader.h"

#include "config/store/ConfigFileBytes.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4string.h"
#include "foundation/base/_4XML.h"

#include <QAnyStringView>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <set>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Deeper nesting than any configuration has is refused rather than walked, so a damaged or
// hostile file cannot exhaust the stack. The root counts, so a key path has one level less.
constexpr int kMaxDepth = 1000;

// The number of elements below the root a key path names; a trailing "\" names none.
qsizetype KeyDepth(QStringView path) {
  if (path.isEmpty()) return 0;
  return path.count(u'\\') + (path.endsWith(u'\\') ? 0 : 1);
}

// Parsing flags: no entity or character-reference expansion and no attribute normalisation
// (we take the raw text and undo exactly the escapes of the format), text at the top level kept
// so that we can report it. Runs of whitespace alone between tags are left out: they never
// belong to a text the format's writer produces. The first text of an element is kept in the
// element itself, which halves the nodes a configuration file makes. Line ends are made LF by
// us, in the few texts that hold a CR, which spares the parser a look at every byte for them.
// No declaration, processing instruction or comment is kept, so that only elements have names;
// the document type is, for the entities it declares.
constexpr unsigned kParseFlags =
    pugi::parse_cdata | pugi::parse_fragment | pugi::parse_embed_pcdata | pugi::parse_doctype;

// The parse buffer keeps this many zero bytes behind the file, so that the texts the parser
// leaves in it, each ending in a zero byte, can be looked at sixteen bytes at a time.
constexpr size_t kSlack = 16;

// Only blanks and control characters (up to U+0020).
bool AllBlankOrControl(const char* begin, const char* end) {
  return std::all_of(begin, end, [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

// A character below U+0020 that XML 1.0 does not allow: all but TAB, LF and CR.
bool IsForbiddenControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

QString ControlCharacterError(int code) {
  return QStringLiteral("Control character U+%1, which XML does not allow")
      .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'));
}

bool IsXmlChar(char32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// One of the five entities the writer puts into texts starting at p: the character and the
// entity's length, or a zero character. The text ends in a zero byte, which ends every compare.
std::pair<char, size_t> WriterEntity(const char* p) {
  switch (p[1]) {
    case 'a':
      if (std::memcmp(p, "&amp;", 5) == 0) return {'&', 5};
      if (std::memcmp(p, "&apos;", 6) == 0) return {'\'', 6};
      break;
    case 'l':
      if (std::memcmp(p, "&lt;", 4) == 0) return {'<', 4};
      break;
    case 'g':
      if (std::memcmp(p, "&gt;", 4) == 0) return {'>', 4};
      break;
    case 'q':
      if (std::memcmp(p, "&quot;", 6) == 0) return {'"', 6};
      break;
    default:
      break;
  }
  return {0, 0};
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

// What one look at a text ending in a zero byte found.
struct TextScan {
  size_t length = 0;
  bool ampersand = false;
  bool carriageReturn = false;
  bool lineFeed = false;
  bool lessThan = false;
  bool nonAscii = false;
  bool nonBlank = false;  // a character above U+0020
  bool control = false;   // a character below U+0020 that XML does not allow
  size_t firstNonAscii = 0;  // where the first byte beyond ASCII is, when there is one
};

// The text must lie in the parse buffer, which has room to read beyond its end.
[[gnu::always_inline]] inline TextScan ScanText(const char* text) {
  TextScan scan;
  // The parser's empty text lies outside the buffer: nothing behind it may be read.
  if (!*text) return scan;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i ampersand = _mm_set1_epi8('&'), carriageReturn = _mm_set1_epi8('\r');
  const __m128i lineFeed = _mm_set1_epi8('\n'), lessThan = _mm_set1_epi8('<');
  const __m128i blank = _mm_set1_epi8(0x20), tab = _mm_set1_epi8('\t');
  unsigned amp = 0, cr = 0, lf = 0, lt = 0, high = 0, above = 0, control = 0;
  for (size_t i = 0;; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const unsigned end = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero)));
    const unsigned valid = end ? (1u << std::countr_zero(end)) - 1 : 0xFFFFu;
    // Signed comparisons: bytes from 0x80 on lie below the blank, and count through high.
    above |= unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(chunk, blank))) & valid;
    const __m128i belowBlank = _mm_cmplt_epi8(chunk, blank);
    // Most texts hold none of the bytes looked for: one test tells, and only then each is told apart.
    const __m128i ampOrLess = _mm_or_si128(_mm_cmpeq_epi8(chunk, ampersand), _mm_cmpeq_epi8(chunk, lessThan));
    if (unsigned(_mm_movemask_epi8(_mm_or_si128(ampOrLess, belowBlank))) & valid) {
      const unsigned crHere = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, carriageReturn)));
      const unsigned lfHere = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lineFeed)));
      const unsigned tabHere = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, tab)));
      const unsigned highHere = unsigned(_mm_movemask_epi8(chunk)) & valid;
      amp |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, ampersand))) & valid;
      cr |= crHere & valid;
      lf |= lfHere & valid;
      lt |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lessThan))) & valid;
      control |= unsigned(_mm_movemask_epi8(belowBlank)) & ~(highHere | crHere | lfHere | tabHere) & valid;
      if (highHere && !high) scan.firstNonAscii = i + size_t(std::countr_zero(highHere));
      high |= highHere;
    }
    if (end) {
      scan.length = i + size_t(std::countr_zero(end));
      break;
    }
  }
  scan.ampersand = amp != 0;
  scan.carriageReturn = cr != 0;
  scan.lineFeed = lf != 0;
  scan.lessThan = lt != 0;
  scan.nonAscii = high != 0;
  scan.nonBlank = (above | high) != 0;
  scan.control = control != 0;
#else
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    scan.ampersand |= c == '&';
    scan.carriageReturn |= c == '\r';
    scan.lineFeed |= c == '\n';
    scan.lessThan |= c == '<';
    if (c >= 0x80 && !scan.nonAscii) scan.firstNonAscii = scan.length;
    scan.nonAscii |= c >= 0x80;
    scan.nonBlank |= c > 0x20;
    scan.control |= IsForbiddenControl(*p);
    ++scan.length;
  }
#endif
  return scan;
}

// True when one of the eight bytes of the word is the byte.
constexpr bool HasByte(std::uint64_t word, char byte) {
  const std::uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(byte));
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// The length of a name ending in a zero byte and whether it holds a byte beyond ASCII; the name
// lies in the parse buffer, as for ScanText.
[[gnu::always_inline]] inline size_t ScanName(const char* name, bool& nonAscii) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  unsigned high = 0;
  for (size_t i = 0;; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + i));
    if (const unsigned end = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero)))) {
      high |= unsigned(_mm_movemask_epi8(chunk)) & ((1u << std::countr_zero(end)) - 1);
      nonAscii = high != 0;
      return i + size_t(std::countr_zero(end));
    }
    high |= unsigned(_mm_movemask_epi8(chunk));
  }
#else
  size_t length = 0;
  nonAscii = false;
  for (; name[length]; ++length) nonAscii |= static_cast<unsigned char>(name[length]) >= 0x80;
  return length;
#endif
}

// CR LF and a lone CR become LF, in place, as an XML parser hands out line ends; returns the new
// length, behind which a zero byte ends the text again.
size_t NormalizeLineEndsInPlace(char* text, size_t length) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\r') {
      text[n++] = '\n';
      if (i + 1 < length && text[i + 1] == '\n') ++i;
    } else {
      text[n++] = text[i];
    }
  }
  text[n] = 0;
  return n;
}

// Undoes the writer's seven escapes in place; returns the new length.
size_t UnescapeAttrValueInPlace(char* text, size_t length) {
  static constexpr std::pair<std::string_view, char> kForms[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&#x0D;", '\r'}, {"&#x0A;", '\n'}};
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '&') {
      const std::string_view rest(text + i, length - i);
      const auto form =
          std::find_if(std::begin(kForms), std::end(kForms), [&](const auto& f) { return rest.starts_with(f.first); });
      if (form != std::end(kForms)) {
        text[n++] = form->second;
        i += form->first.size() - 1;
        continue;
      }
    }
    text[n++] = text[i];
  }
  return n;
}

QByteArrayView Bytes(QUtf8StringView text) { return {reinterpret_cast<const char*>(text.data()), text.size()}; }

// The names a load takes for elements and attributes: a letter, "_", ":" or a character beyond
// ASCII first, then those, digits, "." and "-". Written, any other name would make a file that
// no load takes again, and such a file is never written over.
bool IsLoadableName(QStringView name) {
  if (name.isEmpty()) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (c >= 0x80) continue;
    const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
    if (!start && (i == 0 || !((c >= '0' && c <= '9') || c == '.' || c == '-'))) return false;
  }
  return true;
}

void CheckLoadableName(QStringView name, QStringView key) {
  if (!IsLoadableName(name))
    throw Exception(QStringLiteral("\"%1\" cannot name an element or an attribute: %2")
                        .arg(name.toString(), ShortenMiddle50(key.toString())));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Memory of a tree

// Bump allocation in growing chunks: a load makes tens of thousands of elements, and allocating
// and freeing each on its own would cost many times the parse. Everything goes back at once
// with the arena. A loaded tree's names and texts stay in the copy of its file the parser
// worked in, which the arena keeps too.
class TVQKArena {
 public:
  struct Text {
    const char* data = nullptr;
    qsizetype size = 0;
  };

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

  char* AllocateBytes(qsizetype count) { return static_cast<char*>(Allocate(size_t(count), 1)); }

  // Gives back the unused end of the most recent allocation.
  void Shrink(const char* start, qsizetype allocated, qsizetype used) {
    if (reinterpret_cast<std::uintptr_t>(start + allocated) == cursor_)
      cursor_ = reinterpret_cast<std::uintptr_t>(start + used);
  }

  // The text in UTF-8.
  Text Store(QStringView text) {
    if (text.isEmpty()) return {};
    const qsizetype room = 3 * text.size();
    char* bytes = AllocateBytes(room);
    const qsizetype used = PutUtf8Text(bytes, text, TLoneSurrogate::Replace) - bytes;
    Shrink(bytes, room, used);
    return {bytes, used};
  }

  Text Store(QByteArrayView bytes) {
    if (bytes.isEmpty()) return {};
    char* stored = AllocateBytes(bytes.size());
    std::memcpy(stored, bytes.data(), size_t(bytes.size()));
    return {stored, bytes.size()};
  }

  // Gives back the most recent Store, which turned out not to be needed.
  void Release(const Text& text) { Shrink(text.data, text.size, 0); }

  TVQKNodeElement* NewElement(TVQKNodeElement* parent) {
    static_assert(std::is_trivially_destructible_v<TVQKNodeElement>);
    return new (Allocate(sizeof(TVQKNodeElement), alignof(TVQKNodeElement))) TVQKNodeElement(*this, parent);
  }

  TVQKNodeElement::Attribute* NewAttributes(int count) {
    return static_cast<TVQKNodeElement::Attribute*>(
        Allocate(sizeof(TVQKNodeElement::Attribute) * size_t(count), alignof(TVQKNodeElement::Attribute)));
  }

  // The copy of a file the parser works in.
  QByteArray& Buffer() { return buffer_; }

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
  QByteArray buffer_;
};

// ---------------------------------------------------------------------------------------------
// Elements

bool SameText(QUtf8StringView utf8, QStringView text) {
  const qsizetype n = text.size();
  // No character takes fewer bytes in UTF-8 than units in UTF-16.
  if (utf8.size() < n) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  qsizetype i = 0;
  while (i < n && bytes[i] < 0x80 && units[i] == bytes[i]) ++i;
  if (i == n) return utf8.size() == n;
  // The texts differ at a character that is plain ASCII in one of them.
  if (bytes[i] < 0x80 || units[i] < 0x80) return false;
  return QAnyStringView::equal(utf8, text);
}

QString ToQString(QUtf8StringView text) {
  const QByteArrayView bytes = Bytes(text);
  if (!bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  return decoder(bytes);
}

void TVQKNodeElement::SetName(QStringView name) {
  const TVQKArena::Text stored = arena_->Store(name);
  name_ = stored.data;
  nameLength_ = stored.size;
}

bool TVQKNodeElement::SetText(QStringView text) {
  const TVQKArena::Text stored = arena_->Store(text);
  if (QByteArrayView(stored.data, stored.size) == QByteArrayView(text_, textLength_)) {
    arena_->Release(stored);
    return false;
  }
  text_ = stored.data;
  textLength_ = stored.size;
  return true;
}

void TVQKNodeElement::Clear() {
  name_ = text_ = nullptr;
  nameLength_ = textLength_ = 0;
  attributes_ = nullptr;
  attributeCount_ = attributeCapacity_ = 0;
  childCount_ = 0;
  firstChild_ = lastChild_ = nullptr;
}

bool TVQKNodeElement::FindAttribute(QStringView name, QUtf8StringView* value) const {
  for (int i = 0; i < attributeCount_; ++i) {
    if (SameText(attributes_[i].Name(), name)) {
      if (value) *value = attributes_[i].Value();
      return true;
    }
  }
  return false;
}

inline TVQKNodeElement::Attribute& TVQKNodeElement::AppendAttribute() {
  if (attributeCount_ == attributeCapacity_) {
    const int capacity = std::max(4, attributeCapacity_ * 2);
    Attribute* grown = arena_->NewAttributes(capacity);
    std::copy_n(attributes_, attributeCount_, grown);
    attributes_ = grown;
    attributeCapacity_ = capacity;
  }
  return attributes_[attributeCount_++];
}

bool TVQKNodeElement::SetAttribute(QStringView name, QStringView value) {
  const TVQKArena::Text storedValue = arena_->Store(value);
  for (int i = 0; i < attributeCount_; ++i) {
    Attribute& attribute = attributes_[i];
    if (!SameText(attribute.Name(), name)) continue;
    if (QByteArrayView(storedValue.data, storedValue.size) == QByteArrayView(attribute.value, attribute.valueLength)) {
      arena_->Release(storedValue);
      return false;
    }
    attribute.value = storedValue.data;
    attribute.valueLength = storedValue.size;
    return true;
  }
  Attribute& attribute = AppendAttribute();
  const TVQKArena::Text storedName = arena_->Store(name);
  attribute = {storedName.data, storedValue.data, storedName.size, storedValue.size};
  return true;
}

void TVQKNodeElement::RemoveAttribute(QStringView name) {
  const auto end = std::remove_if(attributes_, attributes_ + attributeCount_,
                                  [&](const Attribute& attribute) { return SameText(attribute.Name(), name); });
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
    if (SameText(child->Name(), name)) return child;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading

QByteArray UnescapeAttrValue(QByteArrayView raw) {
  QByteArray result = raw.toByteArray();
  result.resize(qsizetype(UnescapeAttrValueInPlace(result.data(), size_t(result.size()))));
  return result;
}

namespace {

// A node of the parsed document whose emptiness is seen without a call into the parser's
// library: a load walks tens of thousands of nodes.
class ParsedNode : public pugi::xml_node {
 public:
  ParsedNode(pugi::xml_node node) : pugi::xml_node(node) {}  // NOLINT: converts as the library's handles do
  bool IsNull() const { return _root == nullptr; }
};

// An attribute handle holds nothing but the attribute's address, null for none: tested here
// without a call into the parser's library.
bool IsNull(const pugi::xml_attribute& attribute) {
  static_assert(sizeof(pugi::xml_attribute) == sizeof(void*) && std::is_trivially_copyable_v<pugi::xml_attribute>);
  return std::bit_cast<const void*>(attribute) == nullptr;
}

}  // namespace

// Builds an element tree in its own arena from a document parsed in the arena's buffer and
// collects what makes the document not well-formed beyond what the parser checks itself. The
// tree keeps its names and texts where the parser left them, in the buffer; references are
// resolved in place, as no reference is shorter than what it stands for.
class VQKTreeBuilder {
 public:
  VQKTreeBuilder(std::unique_ptr<TVQKArena> arena, QByteArrayView original, const QString& fileName)
      : arena_(std::move(arena)), original_(original), buffer_(arena_->Buffer().constData()), fileName_(fileName) {}

  // Walks the document once, in document order.
  TVQKNodeElement* Build(const pugi::xml_document& document) {
    ParsedNode node = document.first_child();
    while (!node.IsNull() && errors_.isEmpty()) {
      if (const char* name = node.name(); *name) {
        if (!OpenElementNode(node, name)) break;
        if (const ParsedNode child = node.first_child(); !child.IsNull()) {
          node = child;
          continue;
        }
        CloseElement();
      } else {
        AddTextNode(node);
      }
      // On to the next sibling, closing the elements whose last child this was.
      ParsedNode next = node.next_sibling();
      while (next.IsNull() && !open_.empty()) {
        node = open_.back().node;
        CloseElement();
        next = node.next_sibling();
      }
      node = next;
    }
    if (!root_ && errors_.isEmpty()) Error(buffer_ + original_.size(), QStringLiteral("No root element"));
    return errors_.isEmpty() ? root_ : nullptr;
  }

  std::unique_ptr<TVQKArena> TakeArena() { return std::move(arena_); }

  void Error(const char* at, const QString& description) { AddError(at - buffer_, description); }

  // The parser may name the end mark behind the file as where it failed.
  void AddError(qsizetype offset, const QString& description) {
    errors_ << XmlErrorLine(original_, offset, fileName_, description);
  }

  void AddParseFailure(const pugi::xml_parse_result& result) { errors_ << XmlErrorLine(original_, result, fileName_); }

  const QStringList& Errors() const { return errors_; }

 private:
  struct OpenElement {
    TVQKNodeElement* element;
    ParsedNode node;
    bool lineFeed;  // its text holds an LF
  };

  // The parser hands out its texts as constant, but they lie in the arena's buffer, which the
  // builder owns and may change.
  static char* Writable(const char* text) { return const_cast<char*>(text); }

  // A new element with its attributes and its first text; false when that made an error.
  bool OpenElementNode(const ParsedNode& node, const char* rawName) {
    if (open_.size() >= size_t(kMaxDepth)) {
      Error(rawName, QStringLiteral("Elements nested more than %1 levels deep").arg(kMaxDepth));
      return false;
    }
    TVQKNodeElement* element = arena_->NewElement(open_.empty() ? nullptr : open_.back().element);
    bool nonAscii = false;
    size_t nameLength = ScanName(rawName, nonAscii);
    if (nonAscii && !MakeWellFormed(Writable(rawName), nameLength)) return false;
    element->name_ = rawName;
    element->nameLength_ = qsizetype(nameLength);
    if (open_.empty()) {
      if (root_) {
        Error(rawName, QStringLiteral("More than one root element"));
        return false;
      }
      root_ = element;
    } else {
      open_.back().element->AppendChild(element);
    }
    open_.push_back({element, node, false});
    AddAttributes(node, *element);
    if (const char* text = node.value(); *text) AddCharacterData(Writable(text), *element, open_.back().lineFeed);
    return errors_.isEmpty();
  }

  void AddTextNode(const ParsedNode& node) {
    const pugi::xml_node_type type = node.type();
    if (type == pugi::node_doctype) return DeclareEntities(node.value());
    if (type != pugi::node_pcdata && type != pugi::node_cdata) return;
    char* raw = Writable(node.value());
    if (open_.empty()) {
      const TextScan scan = ScanText(raw);
      if (RefuseControl(raw, scan)) return;
      if (scan.nonBlank) Error(raw, QStringLiteral("Text outside the root element"));
    } else if (type == pugi::node_pcdata) {
      AddCharacterData(raw, *open_.back().element, open_.back().lineFeed);
    } else {
      const TextScan scan = ScanText(raw);
      if (RefuseControl(raw, scan)) return;
      size_t length = scan.length;
      if (scan.nonAscii && !MakeWellFormed(raw, length, scan.firstNonAscii)) return;
      if (scan.carriageReturn) length = NormalizeLineEndsInPlace(raw, length);
      open_.back().lineFeed |= scan.lineFeed || scan.carriageReturn;
      AddPiece(raw, length, *open_.back().element);
    }
  }

  void CloseElement() {
    const OpenElement& open = open_.back();
    if (open.lineFeed) {
      TVQKNodeElement& element = *open.element;
      const QByteArray normalized = NormalizeLineBreaks(QByteArrayView(element.text_, element.textLength_));
      const TVQKArena::Text stored = arena_->Store(QByteArrayView(normalized));
      element.text_ = stored.data;
      element.textLength_ = stored.size;
    }
    open_.pop_back();
  }

  void AddAttributes(const ParsedNode& node, TVQKNodeElement& element) {
    for (pugi::xml_attribute attribute = node.first_attribute(); !IsNull(attribute); attribute = attribute.next_attribute()) {
      const char* rawName = attribute.name();
      char* raw = Writable(attribute.value());
      const TextScan scan = ScanText(raw);
      if (scan.lessThan)
        return Error(static_cast<const char*>(std::memchr(raw, '<', scan.length)),
                     QStringLiteral("'<' in an attribute value"));
      if (RefuseControl(raw, scan)) return;
      size_t length = scan.length;
      if (scan.nonAscii && !MakeWellFormed(raw, length, scan.firstNonAscii)) return;
      if (scan.carriageReturn) length = NormalizeLineEndsInPlace(raw, length);
      if (scan.ampersand) {
        for (const char* p = raw; (p = static_cast<const char*>(std::memchr(p, '&', size_t(raw + length - p)))); ++p)
          if (ReferenceLength(p) == 0) return Error(p, QStringLiteral("'&' that starts no reference"));
        length = UnescapeAttrValueInPlace(raw, length);
      }
      bool nonAscii = false;
      size_t nameLength = ScanName(rawName, nonAscii);
      if (nonAscii && !MakeWellFormed(Writable(rawName), nameLength)) return;
      element.AppendAttribute() = {rawName, raw, qsizetype(nameLength), qsizetype(length)};
    }
    if (element.attributeCount_ < 2) return;
    if (const int repeated = FirstRepeatedAttribute(element); repeated >= 0) {
      const TVQKNodeElement::Attribute& attribute = element.attributes_[repeated];
      Error(attribute.name, QStringLiteral("Attribute \"%1\" given twice").arg(ToQString(attribute.Name())));
    }
  }

  // The first attribute whose name an earlier one of the element has, or -1. A handful are
  // compared pairwise; many, which only a damaged or hostile file has, are sorted by name, so
  // that an element with 100,000 attributes costs no more than its parse.
  static int FirstRepeatedAttribute(const TVQKNodeElement& element) {
    const int count = element.attributeCount_;
    const auto name = [&element](int i) {
      return std::string_view(element.attributes_[i].name, size_t(element.attributes_[i].nameLength));
    };
    constexpr int kPairwiseUpTo = 16;
    if (count <= kPairwiseUpTo) {
      for (int i = 1; i < count; ++i)
        for (int j = 0; j < i; ++j)
          if (name(i) == name(j)) return i;
      return -1;
    }
    std::vector<int> order(size_t(count), 0);
    std::iota(order.begin(), order.end(), 0);
    // Stable: equal names stay in document order, so the second of each run is its first repeat.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return name(a) < name(b); });
    int first = -1;
    for (size_t k = 1; k < order.size(); ++k)
      if (name(order[k]) == name(order[k - 1]) && (first < 0 || order[k] < first)) first = order[k];
    return first;
  }

  // A control character XML does not allow makes the file not well-formed: written again, it
  // would silently become a blank.
  bool RefuseControl(const char* text, const TextScan& scan) {
    if (!scan.control) return false;
    const char* at = std::find_if(text, text + scan.length, IsForbiddenControl);
    Error(at, ControlCharacterError(static_cast<unsigned char>(*at)));
    return true;
  }

  // The general entities the document type's internal subset declares, by name; what they stand
  // for is never used. Literals, comments and processing instructions are passed over, so that a
  // declaration only written inside one of them counts for nothing.
  void DeclareEntities(std::string_view doctype) {
    constexpr std::string_view kDeclaration = "<!ENTITY";
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto endsName = [&](char c) { return isBlank(c) || c == '"' || c == '\'' || c == '>'; };
    const auto skipTo = [&](size_t from, std::string_view end) {
      const size_t at = doctype.find(end, from);
      return at == std::string_view::npos ? doctype.size() : at + end.size();
    };
    for (size_t i = 0; i < doctype.size();) {
      const std::string_view rest = doctype.substr(i);
      if (rest[0] == '"' || rest[0] == '\'') {
        i = skipTo(i + 1, rest.substr(0, 1));
      } else if (rest.starts_with("<!--")) {
        i = skipTo(i + 4, "-->");
      } else if (rest.starts_with("<?")) {
        i = skipTo(i + 2, "?>");
      } else if (rest.starts_with(kDeclaration)) {
        i += kDeclaration.size();
        while (i < doctype.size() && isBlank(doctype[i])) ++i;
        const size_t start = i;
        while (i < doctype.size() && !endsName(doctype[i])) ++i;
        // A parameter entity ("%") serves the declarations only; the document cannot name it.
        if (i > start && doctype[start] != '%') declaredEntities_.insert(doctype.substr(start, i - start));
      } else {
        ++i;
      }
    }
  }

  // Character data as the format's reader has always seen it: runs of text with character
  // references resolved, split at each named entity reference, which is delivered on its own;
  // a run of blanks and control characters only counts once the element has text.
  void AddCharacterData(char* raw, TVQKNodeElement& element, bool& lineFeed) {
    const TextScan scan = ScanText(raw);
    if (RefuseControl(raw, scan)) return;
    // Blanks and line breaks between elements, the most common run, are dropped at once.
    if (element.textLength_ == 0 && !scan.nonBlank) return;
    size_t length = scan.length;
    if (scan.nonAscii && !MakeWellFormed(raw, length, scan.firstNonAscii)) return;
    if (scan.carriageReturn) length = NormalizeLineEndsInPlace(raw, length);
    if (!scan.ampersand) {
      lineFeed |= scan.lineFeed || scan.carriageReturn;
      AddPiece(raw, length, element);
      return;
    }
    char* const out = raw;
    size_t n = 0;
    bool started = element.textLength_ > 0;
    size_t pieceStart = 0;
    // The run since pieceStart ends: kept unless it is the first and only blanks.
    const auto endPiece = [&]() {
      if (!started && AllBlankOrControl(out + pieceStart, out + n)) n = pieceStart;
      started |= n > pieceStart;
    };
    const char* const end = raw + length;
    for (const char* p = raw; p < end;) {
      // Eight bytes at a time up to the next reference: each word is read whole before it is
      // written, at or before where it was read.
      std::uint64_t word = 0;
      while (end - p >= 8 && (std::memcpy(&word, p, 8), !HasByte(word, '&'))) {
        std::memcpy(out + n, &word, 8);
        n += 8;
        p += 8;
      }
      if (p == end) break;
      if (*p != '&') {
        out[n++] = *p++;
        continue;
      }
      const char* const reference = p;
      if (const auto [entity, entityLength] = WriterEntity(reference); entity) {
        endPiece();
        out[n++] = entity;
        started = true;
        pieceStart = n;
        p = reference + entityLength;
        continue;
      }
      const size_t referenceLength = ReferenceLength(reference);
      if (referenceLength == 0) return Error(reference, QStringLiteral("'&' that starts no reference"));
      const std::string_view name(reference + 1, referenceLength - 2);
      if (name[0] == '#') {
        const bool hex = name.size() > 1 && name[1] == 'x';
        char32_t code = 0;
        bool valid = true;
        for (const char digit : name.substr(hex ? 2 : 1)) {
          const int value = digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
          code = code * (hex ? 16 : 10) + char32_t(value);
          if (code > 0x10FFFF) valid = false;
        }
        if (!valid || !IsXmlChar(code))
          return Error(reference, QStringLiteral("Character reference to an invalid character"));
        n = size_t(PutUtf8Char(out + n, code) - out);
      } else {
        char entity = 0;
        if (name == "amp") entity = '&';
        else if (name == "lt") entity = '<';
        else if (name == "gt") entity = '>';
        else if (name == "apos") entity = '\'';
        else if (name == "quot") entity = '"';
        else if (!declaredEntities_.contains(name))
          return Error(reference, QStringLiteral("Undefined entity \"%1\"")
                                      .arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
        // An entity of the document type adds nothing, but parts the text around it as any does.
        endPiece();
        if (entity) {
          out[n++] = entity;
          started = true;
        }
        pieceStart = n;
      }
      p = reference + referenceLength;
    }
    endPiece();
    lineFeed |= std::memchr(out, '\n', n) != nullptr;
    if (element.textLength_ == 0) {
      element.text_ = out;
      element.textLength_ = qsizetype(n);
    } else {
      AppendText(element, out, n);
    }
  }

  // A piece becomes the text as it is when the element has none yet.
  void AddPiece(const char* piece, size_t length, TVQKNodeElement& element) {
    if (element.textLength_ == 0) {
      if (!AllBlankOrControl(piece, piece + length)) {
        element.text_ = piece;
        element.textLength_ = qsizetype(length);
      }
      return;
    }
    AppendText(element, piece, length);
  }

  void AppendText(TVQKNodeElement& element, const char* piece, size_t length) {
    if (length == 0) return;
    const qsizetype total = element.textLength_ + qsizetype(length);
    char* bytes = arena_->AllocateBytes(total);
    std::memcpy(bytes, element.text_, size_t(element.textLength_));
    std::memcpy(bytes + element.textLength_, piece, length);
    element.text_ = bytes;
    element.textLength_ = total;
  }

  // Leaves well-formed UTF-8 as it is. What the system's decoder takes beyond that, the older
  // form of surrogate pairs with each surrogate in its own 3-byte sequence among it, is written
  // again in place in its proper form, which is never longer; damaged bytes are an error.
  bool MakeWellFormed(char* text, size_t& length, size_t firstNonAscii = 0) {
    // Well-formed: no overlong form, no surrogate, nothing beyond U+10FFFF.
    if (QByteArrayView(text + firstNonAscii, qsizetype(length - firstNonAscii)).isValidUtf8()) return true;
    const QString decoded = Utf8ToWide(QByteArray::fromRawData(text, qsizetype(length)));
    if (decoded.isEmpty()) {  // Utf8ToWide gives nothing for a damaged sequence
      Error(text, QStringLiteral("Invalid UTF-8 byte sequence"));
      return false;
    }
    length = size_t(PutUtf8Text(text, decoded, TLoneSurrogate::Replace) - text);
    text[length] = 0;
    return true;
  }

  std::unique_ptr<TVQKArena> arena_;
  QByteArrayView original_;
  const char* buffer_;
  QString fileName_;
  QStringList errors_;
  std::vector<OpenElement> open_;
  TVQKNodeElement* root_ = nullptr;
  std::set<std::string_view> declaredEntities_;  // names in the parse buffer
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
  // The parser works in place on a copy, which becomes the new tree's memory of names and
  // texts; error positions are counted in the original. The memory of the tree before is kept
  // for the next load: a file object loads its file again after every change.
  if (!spareArena_) spareArena_ = std::make_unique<TVQKArena>();
  spareArena_->Reset();
  QByteArray& buffer = spareArena_->Buffer();
  buffer.resize(bytes.size() + qsizetype(kSlack));
  if (!bytes.isEmpty()) std::memcpy(buffer.data(), bytes.data(), size_t(bytes.size()));
  std::memset(buffer.data() + bytes.size(), 0, kSlack);
  // The parser ends its input at a zero byte and would pass over whatever follows it; and it
  // gives up the input's last byte for its own end mark, so it is given one of the zero bytes
  // behind the file for that.
  const auto* zero =
      bytes.isEmpty() ? nullptr : static_cast<const char*>(std::memchr(bytes.data(), 0, size_t(bytes.size())));
  pugi::xml_document document;
  const pugi::xml_parse_result result =
      zero ? pugi::xml_parse_result()
           : document.load_buffer_inplace(buffer.data(), size_t(bytes.size()) + 1, kParseFlags, pugi::encoding_utf8);
  VQKTreeBuilder builder(std::move(spareArena_), bytes, fileName);
  TVQKNodeElement* root = nullptr;
  if (zero)
    builder.AddError(zero - bytes.data(), ControlCharacterError(0));
  else if (result)
    root = builder.Build(document);
  else
    builder.AddParseFailure(result);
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

void WriteElement(XmlByteWriter& out, const TVQKNodeElement& element) {
  out.Put("\r\n<");
  out.PutEscaped(element.Name(), TXmlEscape::ConfigFormat);
  for (int i = 0; i < element.AttributeCount(); ++i) {
    // Attribute names go out as they are.
    out.Put(" ");
    out.Put(Bytes(element.AttributeName(i)));
    out.Put("=\"");
    out.PutEscaped(element.AttributeValue(i), TXmlEscape::ConfigFormat);
    out.Put("\"");
  }
  out.Put(">");
  out.PutEscaped(element.Text(), TXmlEscape::ConfigFormat);
  for (const TVQKNodeElement* child = element.FirstChild(); child; child = child->NextSibling()) WriteElement(out, *child);
  if (element.ChildCount() > 0) out.Put("\r\n");
  out.Put("</");
  out.PutEscaped(element.Name(), TXmlEscape::ConfigFormat);
  out.Put(">");
}

}  // namespace

QByteArray TVQKConnector::SaveToBytes() const {
  XmlByteWriter out;
  out.Put(kConfigXmlDeclaration);
  WriteElement(out, *root_);
  return out.Take();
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
  // An element deeper than a load takes would make the file unreadable once written: refused
  // before anything is created.
  if (create && KeyDepth(path) >= kMaxDepth)
    throw Exception(QStringLiteral("A key may name at most %1 levels of elements: %2")
                        .arg(kMaxDepth - 1)
                        .arg(ShortenMiddle50(path.toString())));
  if (create) {
    // Every part is checked before the first element is created. An empty part keeps its own
    // error, raised where it is reached.
    for (const QStringView part : path.tokenize(u'\\'))
      if (!part.isEmpty()) CheckLoadableName(part, path);
  }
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
  return element ? ToQString(element->Text()) : defaultText;
}

bool TVQKConnector::SetText(QStringView path, QStringView text) {
  bool created = false;
  TVQKNodeElement* element = FindNode(path, true, &created);
  const bool changed = element->SetText(text);
  return changed || created;
}

bool TVQKConnector::GetAttribute(QStringView path, QStringView name, QString& value) const {
  const TVQKNodeElement* element = FindNode(path);
  QUtf8StringView found;
  const bool exists = element && element->FindAttribute(name, &found);
  value = ToQString(found);
  return exists;
}

bool TVQKConnector::SetAttribute(QStringView path, QStringView name, QStringView value) {
  CheckLoadableName(name, path);
  bool created = false;
  TVQKNodeElement* element = FindNode(path, true, &created);
  const bool changed = element->SetAttribute(name, value);
  return changed || created;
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
  const QString name = ToQString(element->Name());
  Clear();
  root_->SetName(name);
}

QStringList TVQKConnector::GetChildNames(QStringView path) const {
  QStringList names;
  if (const TVQKNodeElement* element = FindNode(path))
    for (const TVQKNodeElement* child = element->FirstChild(); child; child = child->NextSibling())
      names << ToQString(child->Name());
  return names;
}

void TVQKConnector::GetAttributes(QStringView path, TMapStrToStr& attributes) const {
  attributes.Clear();
  attributes.SetSorted(false);
  if (const TVQKNodeElement* element = FindNode(path))
    for (int i = 0; i < element->AttributeCount(); ++i)
      attributes.SetValue(ToQString(element->AttributeName(i)), ToQString(element->AttributeValue(i)));
}

bool TVQKConnector::PathHasAttributeValue(QStringView path, QStringView name, QStringView value) const {
  const auto has = [&](const TVQKNodeElement* element) {
    QUtf8StringView found;
    return element->FindAttribute(name, &found) && SameText(found, value);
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

QUtf8StringView TrimBlanksAndControls(QUtf8StringView text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  qsizetype begin = 0, end = text.size();
  while (begin < end && bytes[begin] <= 0x20) ++begin;
  while (end > begin && bytes[end - 1] <= 0x20) --end;
  return text.mid(begin, end - begin);
}

namespace {

constexpr char kTypeLetters[] = {'s', 'i', 'b', 'l'};

// The payload when the element exists and its value has the letter.
bool ReadPayload(const TVQKConnector& connector, QStringView path, char letter, QUtf8StringView& payload) {
  const TVQKNodeElement* element = connector.FindNode(path);
  if (!element) return false;
  const QUtf8StringView value = TrimBlanksAndControls(element->Text());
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
  const QUtf8StringView value = TrimBlanksAndControls(element->Text());
  if (value.isEmpty()) return false;
  payload = ToQString(value.mid(1));
  for (int i = 0; i < 4; ++i) {
    if (value[0] == kTypeLetters[i]) {
      type = TVQKValueType(i);
      return true;
    }
  }
  return false;
}

bool TVQKConnector::WriteRawValue(QStringView path, TVQKValueType type, const QString& payload) {
  return SetText(path, QLatin1Char(kTypeLetters[int(type)]) + payload);
}

QString TVQKConnector::ReadString(QStringView path, const QString& defaultValue) const {
  QUtf8StringView payload;
  return ReadPayload(*this, path, 's', payload) ? ToQString(payload) : defaultValue;
}

bool TVQKConnector::WriteString(QStringView path, const QString& value) { return SetText(path, u's' + value); }

int TVQKConnector::ReadInteger(QStringView path, int defaultValue) const {
  QUtf8StringView payload;
  if (!ReadPayload(*this, path, 'i', payload)) return defaultValue;
  const QString digits = ToQString(payload);
  return IsIntegerText(digits) ? digits.toInt() : defaultValue;
}

bool TVQKConnector::WriteInteger(QStringView path, int value) { return SetText(path, u'i' + QString::number(value)); }

bool TVQKConnector::ReadBool(QStringView path, bool defaultValue) const {
  QUtf8StringView payload;
  return ReadPayload(*this, path, 'b', payload) ? Bytes(payload) != "False" : defaultValue;
}

bool TVQKConnector::WriteBool(QStringView path, bool value) {
  return SetText(path, value ? QStringLiteral("bTrue") : QStringLiteral("bFalse"));
}

double TVQKConnector::ReadFloat(QStringView path, double defaultValue) const {
  QUtf8StringView payload;
  return ReadPayload(*this, path, 's', payload) ? DotTextToFloat(ToQString(payload)) : defaultValue;
}

bool TVQKConnector::WriteFloat(QStringView path, double value) { return SetText(path, u's' + FloatToWideStrDot(value)); }

bool TVQKConnector::ReadList(QStringView path, QStringList& items) const {
  items.clear();
  QUtf8StringView payload;
  if (!ReadPayload(*this, path, 'l', payload)) return false;
  items = SplitListItems(ToQString(payload), true);
  return true;
}

bool TVQKConnector::WriteList(QStringView path, const QStringList& items) {
  return SetText(path, u'l' + JoinListItems(items, true));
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
