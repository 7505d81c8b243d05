#include "config/store/OrlConfigDomXml.h"

#include "config/store/ConfigFileBytes.h"
#include "config/store/ConfigFileLock.h"
#include "config/store/FastVQKReader.h"
#include "config/store/OrlConfigFastDomXml.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4XML.h"
#include "foundation/base/_4string.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/VQZipHelper.h"
#include "foundation/system/_4Crypt.h"
#include "foundation/system/_4FileOpenWithTimeOut.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesText.h"
#include "foundation/translation/OrlTrans.h"
#include "platform/LastError.h"
#include "platform/MonotonicClock.h"
#include "platform/SharedFile.h"

#include <QByteArrayView>

#include <optional>

namespace {

// Line breaks and blanks between elements are kept as text nodes, so that a file is written
// back as it was read; attribute values are taken as written between the quotes (with their
// references resolved), not folded to blanks. No declaration, comment, processing instruction or
// document type is kept: the writer writes elements and texts.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata;

QString Text(const char* utf8) { return ToQString(QUtf8StringView(utf8)); }

bool IsText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

QString DropTrailingLoneLF(QString text) {
  const qsizetype n = text.size();
  if (n > 0 && text[n - 1] == u'\n' && (n == 1 || text[n - 2] != u'\r')) text.chop(1);
  return text;
}

// The text children in order, the text before each trimmed of the characters up to U+0020.
QString GatherText(const pugi::xml_node& element) {
  QString text;
  for (const pugi::xml_node child : element.children())
    if (IsText(child)) text = TrimBlanksAndControls(text).toString() + Text(child.value());
  return text;
}

bool IsNameStartChar(char32_t c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A part of a key (or an attribute name) must be an XML name, or the file would not load again.
// Blanks, "<" and ">" have messages of their own; any other character no XML name may hold there
// is named in the last one.
void CheckNamePart(QStringView part, const QString& key) {
  const QString prefix = QStringLiteral("TOrlConfigXML: Key darf ");
  if (part.contains(u' ')) throw Exception(prefix + QStringLiteral("keine Leerzeichen enthalten: ") + key);
  if (part.contains(u'>')) throw Exception(prefix + QStringLiteral("kein > Zeichen enthalten: ") + key);
  if (part.contains(u'<')) throw Exception(prefix + QStringLiteral("kein < Zeichen enthalten: ") + key);
  const QList<uint> codes = part.toUcs4();
  for (qsizetype i = 0; i < codes.size(); ++i) {
    const char32_t c = codes[i];
    // The first character must be an ASCII letter or "_" (in the ANSI code page no other
    // character is one).
    const bool valid = i == 0 ? (c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) : IsNameChar(c);
    if (!valid)
      throw Exception(prefix + QStringLiteral("kein ") + QString::fromUcs4(&c, 1) + QStringLiteral(" Zeichen enthalten: ") +
                      key);
  }
}

pugi::xml_node FindChildElement(const pugi::xml_node& parent, const QString& name) {
  for (const pugi::xml_node child : parent.children())
    if (child.type() == pugi::node_element && SameText(QUtf8StringView(child.name()), name)) return child;
  return {};
}

QByteArray BytesOf(TMemoryStream& stream, qint64 from = 0) {
  return QByteArray(stream.Memory() + from, qsizetype(stream.Size() - from));
}

void Fill(TMemoryStream& stream, QByteArrayView bytes) {
  stream.Clear();
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.Seek(0, TSeekOrigin::soBeginning);
}

// The document from the bytes on disk: deciphered with a password, unpacked when it starts like
// a zlib or gzip stream, without a UTF-8 byte-order mark. Nothing when it cannot be deciphered or
// is no XML.
std::optional<QByteArray> PlainContent(const QByteArray& stored, const QString& password) {
  TFastMemoryStream data;
  Fill(data, stored);
  if (!password.isEmpty()) {
    TFastMemoryStream plain;
    try {
      DecryptConfigStream(data, plain, password);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    Fill(data, BytesOf(plain));
  }
  if (IsCompressedStream(data)) DecompressMemoryStream(data, true);
  data.Seek(0, TSeekOrigin::soBeginning);
  HasUtf8Bom(data);
  TFastMemoryStream content;
  Fill(content, BytesOf(data, data.Position()));
  if (!IsXmlStream(content)) return std::nullopt;
  return BytesOf(content);
}

bool EndsWithLineBreak(QByteArrayView content) {
  const qsizetype end = content.lastIndexOf('>');
  const QByteArrayView after = content.sliced(end + 1);
  return after.contains('\n') || after.contains('\r');
}

// Opens the file with the configuration lock held. Only the system's own processes hold its files
// (and only under that lock), so a file held by another open is waited for as usual; any other
// reason -- no permission, a folder of that name -- will not pass by waiting and is raised at once
// rather than after a wait that would keep every configuration file of the machine locked.
platform::File OpenLockedFile(const QString& fileName, int mode) {
  platform::File file = TryOpenFileInMode(fileName, mode);
  if (file.isOpen()) return file;
  const platform::Error error = platform::lastError();
  if (error.kind == platform::ErrorKind::SharingViolation) return OpenFileWithTimeOut(fileName, mode, false);
  throw PlatformFailure(fileName, error);
}

void ShowEntryError() { ShowConfigMessage(mtError, QString::fromUtf16(SEntryCannotBeAdded)); }

}  // namespace

QString EscapeXmlText(const QString& text) {
  const QByteArray escaped = EncodeXmlText(text, TXmlEscape::DomAttribute);
  return ToQString(QUtf8StringView(escaped.constData(), escaped.size()));
}

QString UnescapeDomText(const QString& text) {
  if (!text.contains(u'&')) return text;
  static const std::pair<QLatin1StringView, QChar> kReferences[] = {
      {QLatin1StringView("&lt;"), u'<'},       {QLatin1StringView("&gt;"), u'>'},
      {QLatin1StringView("&apos;"), u'\''},    {QLatin1StringView("&quot;"), u'"'},
      {QLatin1StringView("&#x0D;"), u'\r'},    {QLatin1StringView("&#x0A;"), u'\n'},
      {QLatin1StringView("&#xD;"), u'\r'},     {QLatin1StringView("&#xA;"), u'\n'},
      {QLatin1StringView("&#x09;"), u'\t'},    {QLatin1StringView("&amp;"), u'&'},
  };
  QString result = text;
  for (const auto& [reference, character] : kReferences) result.replace(reference, character);
  return result;
}

// ---------------------------------------------------------------------------------------------

TOrlConfigXML::TOrlConfigXML() : rootName_(QString::fromUtf16(SVQKRootName)) {}

TOrlConfigXML::~TOrlConfigXML() {
  if (cacheDepth_ == 0) return;
  try {
    cacheDepth_ = 1;
    EndCaching();
  } catch (...) {
    // Nothing may leave a destructor; the batch's changes stay unwritten, as after any failed save.
  }
}

void TOrlConfigXML::OpenFile(const QString& fileName) {
  cacheDepth_ = 0;
  fileName_ = fileName;
  // The document of another file must neither be read nor written as this one's.
  document_.reset();
  pathCache_.clear();
  errors_.clear();
  loadFailed_ = false;
  if (!WideFileExists(fileName_)) CreateNewFile(rootName_);
  Reload();
}

void TOrlConfigXML::Reload() {
  if (!WideFileExists(fileName_)) CreateNewFile(rootName_);
  LoadFromFile();
  loadedMs_ = Context().Clock().nowMs();
}

void TOrlConfigXML::CheckReload() {
  if (Caching() || fileName_.isEmpty()) return;
  if ((Context().Clock().nowMs() - loadedMs_) / 1000 > maxAge_) Reload();
}

bool TOrlConfigXML::IsReadOnly() const { return IsWriteProtected(fileName_, true); }

// ---- The file ------------------------------------------------------------------------------

void TOrlConfigXML::CreateNewFile(const QString& rootName) {
  rootName_ = rootName;
  const QByteArray root = XmlUtf8(rootName);
  const QByteArray lines = QByteArray(kConfigXmlDeclaration) + "\r\n<" + root + " Version=\"1.1\">\r\n</" + root + ">\r\n";
  ConfigLockScope lock;
  if (WideFileExists(fileName_)) return;
  WideForceDirectories(WideExtractFileDir(fileName_));
  WriteFileBytes(ForDisk(lines));
}

void TOrlConfigXML::LoadFromFile() {
  errors_.clear();
  QByteArray stored;
  {
    ConfigLockScope lock;
    // A writer killed half-way through rewriting the file in place: what the file held goes back
    // (logged); where this process may not write it, the read below still gets it.
    platform::finishInterruptedRewrite(fileName_);
    platform::File file = OpenLockedFile(fileName_, fomRead);
    const std::optional<QByteArray> bytes = platform::readSharedFile(file);
    if (!bytes) throw PlatformFailure(fileName_, platform::lastError());
    stored = *bytes;
  }
  // Until a parse succeeds, the document does not stand for the file.
  loadFailed_ = true;
  const std::optional<QByteArray> plain = PlainContent(stored, password_);
  if (!plain) return;
  QByteArray content = *plain;
  if (!QByteArrayView(content).isValidUtf8()) {
    // The older form, each surrogate of a pair in its own 3-byte sequence, is taken and held in
    // the proper form; damaged bytes are an error of the file.
    const QString decoded = Utf8ToWide(content);
    if (decoded.isEmpty())
      errors_ << XmlErrorLine(content, 0, fileName_, QStringLiteral("Invalid UTF-8 byte sequence"));
    else
      content = XmlUtf8(decoded);
  }
  if (errors_.isEmpty()) {
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result =
        document->load_buffer(content.constData(), size_t(content.size()), kParseFlags, pugi::encoding_utf8);
    if (result) {
      // Only a whole document replaces the one before: what a failed parse leaves is no file's.
      document_ = std::move(document);
      trailingLineBreak_ = EndsWithLineBreak(content);
      loadFailed_ = false;
    } else {
      errors_ << XmlErrorLine(content, result, fileName_);
    }
  }
  pathCache_.clear();
  if (errors_.isEmpty()) return;
  const QString message = TranslateWide(QStringLiteral("!!Fehler in Datei:")) + u' ' + WideExtractFileName(fileName_);
  if (showErrors_) {
    errors_ << fileName_;
    ShowConfigMessage(mtError, message, errors_.join(QStringLiteral("\r\n")));
  }
  throw EParserException(message);
}

void TOrlConfigXML::Save() {
  if (!document_ || loadFailed_)
    throw Exception(QStringLiteral("TOrlConfigXML.Save: \"%1\" could not be read, so it is not written").arg(fileName_));
  const QByteArray bytes = ForDisk(SerializedDocument());
  ConfigLockScope lock;
  if (!WideFileExists(fileName_) || IsReadOnly()) return;
  if (WideUpperCase(WideExtractFileExt(fileName_)) == QLatin1String(".VQK"))
    CopyFileWithProgress(fileName_, WideChangeFileExt(fileName_, QStringLiteral(".~vqk")));
  WriteFileBytes(bytes);
}

void TOrlConfigXML::WriteFileBytes(const QByteArray& bytes) const {
  const std::optional<platform::FileIdentity> before = platform::fileIdentity(fileName_);
  platform::File held = OpenLockedFile(fileName_, fomReadWrite);
  if (!platform::rewriteSharedFile(held, fileName_, bytes))
    throw PlatformFailure(fileName_, platform::lastError());
  held.close();
  // Configuration file objects of other processes tell a new state of the file by its time.
  platform::advanceModificationTime(fileName_, before ? before->modifiedNs : 0);
}

QByteArray TOrlConfigXML::ForDisk(const QByteArray& plain) const {
  if (!compress_ && password_.isEmpty()) return plain;
  TFastMemoryStream data;
  Fill(data, plain);
  if (compress_) CompressMemoryStream(data, kZLibCompressionMax);
  if (password_.isEmpty()) return BytesOf(data);
  data.Seek(0, TSeekOrigin::soBeginning);
  TFastMemoryStream enciphered;
  EncryptConfigStream(data, enciphered, password_);
  return BytesOf(enciphered);
}

QByteArray TOrlConfigXML::SerializedDocument() const {
  XmlByteWriter out;
  out.Put(kConfigXmlDeclaration);
  out.Put("\r\n");
  const pugi::xml_node root = document_->document_element();
  const auto endTag = [&out](const pugi::xml_node& element) {
    out.Put("</");
    out.Put(element.name());
    out.Put(">");
  };
  // Walked without recursion, so that no depth of nesting can exhaust the stack.
  pugi::xml_node node = root;
  while (node) {
    if (node.type() == pugi::node_element) {
      out.Put("<");
      out.Put(node.name());
      for (const pugi::xml_attribute attribute : node.attributes()) {
        out.Put(" ");
        out.Put(attribute.name());
        out.Put("=\"");
        out.PutEscaped(QByteArrayView(attribute.value()), TXmlEscape::DomAttribute);
        out.Put("\"");
      }
      out.Put(">");
      if (node.first_child()) {
        node = node.first_child();
        continue;
      }
      endTag(node);
    } else if (IsText(node)) {
      // A CDATA section goes out as text: its characters are what counts.
      out.PutEscaped(QByteArrayView(node.value()), TXmlEscape::DomText);
    }
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      endTag(node);
    }
    node = node == root ? pugi::xml_node() : node.next_sibling();
  }
  if (trailingLineBreak_) out.Put("\r\n");
  return out.Take();
}

// ---- Paths ---------------------------------------------------------------------------------

QStringList TOrlConfigXML::SplitPath(const QString& key) const {
  QString path = rootName_ + u'\\' + key;
  path.replace(u'/', u'\\');
  return path.split(u'\\', Qt::SkipEmptyParts);
}

pugi::xml_node TOrlConfigXML::FindNode(const QString& key) {
  if (!document_) return {};
  const QStringList parts = SplitPath(key);
  pugi::xml_node element = document_->document_element();
  // parts[0] names the document element; parts[i] is cached at pathCache_[i - 1].
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const size_t slot = size_t(i - 1);
    if (slot < pathCache_.size() && pathCache_[slot].name == parts[i]) {
      element = pathCache_[slot].element;
      continue;
    }
    pathCache_.resize(std::min(pathCache_.size(), slot));
    element = FindChildElement(element, parts[i]);
    if (!element) return {};
    pathCache_.push_back({parts[i], element});
  }
  return element;
}

pugi::xml_node TOrlConfigXML::FindElement(const QString& key, pugi::xml_node* firstChild) {
  pathCache_.clear();
  const QStringList parts = SplitPath(key);
  for (const QString& part : parts) CheckNamePart(part, key);
  CheckReload();
  if (firstChild) *firstChild = pugi::xml_node();
  if (!document_) return {};
  // The first part stands for the document element whatever its name, as it does for reads, so
  // that a key reads what was written through it.
  pugi::xml_node element = document_->document_element();
  bool created = false;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const pugi::xml_node child = created ? pugi::xml_node() : FindChildElement(element, parts[i]);
    created = !child;
    element = created ? AppendChildElement(element, parts[i]) : child;
  }
  if (firstChild && !created) *firstChild = element.first_child();
  return element;
}

pugi::xml_node TOrlConfigXML::AppendChildElement(pugi::xml_node parent, QStringView name) {
  bool hasElement = false;
  for (const pugi::xml_node child : parent.children()) hasElement |= child.type() == pugi::node_element;
  const pugi::xml_node last = parent.last_child();
  const bool endsWithLineBreak = IsText(last) && QByteArrayView(last.value()).endsWith('\n');
  if (!hasElement && !endsWithLineBreak) parent.append_child(pugi::node_pcdata).set_value("\n");
  pugi::xml_node element = parent.append_child(pugi::node_element);
  element.set_name(XmlUtf8(name).constData());
  parent.append_child(pugi::node_pcdata).set_value("\n");
  return element;
}

void TOrlConfigXML::SetElementAttribute(pugi::xml_node element, QStringView name, QStringView value) {
  const QByteArray utf8Name = XmlUtf8(name);
  pugi::xml_attribute attribute = element.attribute(utf8Name.constData());
  if (!attribute) attribute = element.append_attribute(utf8Name.constData());
  const QByteArray utf8 = XmlUtf8(value);
  attribute.set_value(utf8.constData(), size_t(utf8.size()));
}

pugi::xml_document* TOrlConfigXML::Document() {
  // The caller may remove elements the cache points to.
  pathCache_.clear();
  return document_.get();
}

QString TOrlConfigXML::GetNodeText(const pugi::xml_node& node) {
  return DropTrailingLoneLF(node.first_child() ? GatherText(node) : Text(node.value()));
}

QString TOrlConfigXML::GetNodeText(const pugi::xml_attribute& attribute) {
  return DropTrailingLoneLF(Text(attribute.value()));
}

// ---- Values --------------------------------------------------------------------------------

QString TOrlConfigXML::ReadText(const QString& key, const QString& defaultText) {
  CheckReload();
  QString text = defaultText;
  const pugi::xml_node element = FindNode(key);
  if (element && element.first_child()) text = GatherText(element);
  return TrimBlanksAndControls(DropTrailingLoneLF(text)).toString();
}

void TOrlConfigXML::WriteText(const QString& key, const QString& text) {
  pugi::xml_node first;
  pugi::xml_node element = FindElement(key, &first);
  if (!element) return ShowEntryError();
  const QByteArray utf8 = XmlUtf8(text);
  if (IsText(first)) {
    if (QByteArrayView(first.value()) != utf8) first.set_value(utf8.constData(), size_t(utf8.size()));
  } else {
    // An element whose first child is an element gets its text in front of it, where a read
    // finds it.
    pugi::xml_node node = first ? element.insert_child_before(pugi::node_pcdata, first)
                                : element.append_child(pugi::node_pcdata);
    node.set_value(utf8.constData(), size_t(utf8.size()));
  }
  SaveOutsideBatch();
}

QString TOrlConfigXML::ReadString(const QString& key, const QString& defaultValue) {
  const QString text = ReadText(key, QString());
  if (text.isEmpty()) return defaultValue;
  if (untyped_) return text;
  return text.startsWith(u's') ? text.mid(1) : defaultValue;
}

void TOrlConfigXML::WriteString(const QString& key, const QString& text) {
  WriteText(key, untyped_ ? text : u's' + text);
}

void TOrlConfigXML::ReadList(const QString& key, QStringList& list, QString& status) {
  list.clear();
  const QString text = ReadText(key, QString());
  if (text.isEmpty()) return;
  if (untyped_)
    // Unescaped as well, so that a list reads back as WriteList stored it.
    list = SplitListItems(text, false);
  else if (text.startsWith(u'l'))
    list = SplitListItems(QStringView(text).mid(1), true);
  else
    return;
  status = QStringLiteral("OK");
}

void TOrlConfigXML::WriteList(const QString& key, const QStringList& list) {
  WriteText(key, untyped_ ? JoinListItems(list, false) : u'l' + JoinListItems(list, true));
}

QString TOrlConfigXML::ReadAttribute(const QString& key, const QString& name) {
  CheckReload();
  const pugi::xml_node element = FindNode(key);
  return element ? Text(element.attribute(XmlUtf8(name).constData()).value()) : QString();
}

int TOrlConfigXML::ReadAttributeInt(const QString& key, const QString& name, int defaultValue) {
  const QString value = ReadAttribute(key, name);
  return IsIntegerText(value) ? value.toInt() : defaultValue;
}

void TOrlConfigXML::WriteAttribute(const QString& key, const QString& name, const QString& value) {
  CheckNamePart(name, name);
  const pugi::xml_node element = FindElement(key);
  if (!element) return ShowEntryError();
  SetElementAttribute(element, name, value);
  SaveOutsideBatch();
}

void TOrlConfigXML::DeleteKey(const QString& key) {
  pugi::xml_node element = FindNode(key);
  pathCache_.clear();
  if (element && element == document_->document_element()) {
    // A document without its element could never be loaded again: it is emptied instead.
    while (element.first_child()) element.remove_child(element.first_child());
    while (element.first_attribute()) element.remove_attribute(element.first_attribute());
  } else if (element) {
    pugi::xml_node parent = element.parent();
    const pugi::xml_node before = element.previous_sibling();
    if (before.type() == pugi::node_pcdata && QByteArrayView(before.value()) == "\n") parent.remove_child(before);
    parent.remove_child(element);
  }
  if (Caching()) return;
  Save();
  Reload();
}

void TOrlConfigXML::SaveOutsideBatch() {
  if (!Caching()) Save();
}

// ---- Batches -------------------------------------------------------------------------------

void TOrlConfigXML::BeginCaching() {
  if (cacheDepth_ == 0) Reload();
  ++cacheDepth_;
}

void TOrlConfigXML::EndCaching() {
  if (cacheDepth_ == 0) return;
  if (--cacheDepth_ > 0) return;
  Save();
}
