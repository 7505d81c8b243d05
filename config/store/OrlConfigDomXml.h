#pragma once
// A file of the configuration format edited through an XML document model: the installer's own
// settings files and logs (the uninstall log, the viewer configuration) and the XML export and
// import of catalogue tables, which walk and build the document themselves.
//
// Unlike the configuration file object (TOrlConfigXMLFast) it keeps no watch on what other
// processes write: it reads its file again only when its copy is older than MaxAge seconds or a
// batch begins, and always writes the whole document at the end of a batch. It can keep its file
// compressed (zlib) or enciphered on disk. Loading and saving hold the machine-wide
// configuration lock, so no process reads a file while another is writing it. A file that a
// writer killed half-way left torn is read, and put back, as it was before that write.
//
// The document holds plain values. The parser resolves every reference once when it reads; the
// writer escapes once when it writes (attribute values as EscapeXmlText says, element texts with
// &amp; &lt; &gt; and CR as &#xD;). Text put into the document must therefore not be escaped
// beforehand: a value "&lt;" stays "&lt;" through any number of saves and loads.
//
// The file on disk, as this class writes it: the 38-byte declaration and CR LF, then the
// document element with every text and element in document order, each LF of a text as CR LF;
// no self-closing tags; CR LF after the last end tag when the file that was read had a line
// break there (a new file has). UTF-8 without byte-order mark; a character outside the basic
// plane is one 4-byte sequence.
//
// The document stands for the file only after a load succeeded. A document that was never
// loaded, or whose file failed to load since (not deciphered, no XML, not well-formed), is never
// written: Save raises instead, so a file this object could not read is never overwritten.

#include "foundation/base/VQTypes.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <pugixml.hpp>

#include <memory>
#include <vector>

// The load found the file not well-formed; its message is "!!Fehler in Datei:" (translated), a
// blank and the file's name without its folder. A VQException, as the configuration file
// object raises for the same fault.
ORL_DECLARE_EXCEPTION(EParserException, VQException)

inline constexpr const char16_t* SEntryCannotBeAdded = u"Entry cannot be added.";

// An attribute value as the writer puts it between the quotes, character by character:
// TAB, LF and CR as "&#x09;", "&#x0A;" and "&#x0D;"; the double quote, "&", the apostrophe, "<"
// and ">" as "&quot;", "&amp;", "&apos;", "&lt;" and "&gt;"; the other characters below U+0020
// left out; U+FFFE and U+FFFF as U+00BF; every other character as it is, a character outside the
// basic plane (a surrogate pair) included. A lone surrogate becomes U+FFFD.
// The writer applies it to every attribute value of the document itself.
QString EscapeXmlText(const QString& text);
// Undoes those escapes for a text that holds them: a text without "&" stays as it is; otherwise,
// in this order, every "&lt;", "&gt;", "&apos;", "&quot;", "&#x0D;", "&#x0A;", "&#xD;", "&#xA;"
// and "&#x09;" becomes its character, and last every "&amp;" becomes "&". Values read from the
// document are resolved already and must not go through it again.
QString UnescapeDomText(const QString& text);

class TOrlConfigXML {
 public:
  TOrlConfigXML();
  // Closes a batch still open, which saves; an error of that save is swallowed.
  ~TOrlConfigXML();
  TOrlConfigXML(const TOrlConfigXML&) = delete;
  TOrlConfigXML& operator=(const TOrlConfigXML&) = delete;

  // Binds the object to a file, forgetting the document of any file before and an open batch;
  // a missing file is created (CreateNewFile with RootName), then the file is loaded.
  void OpenFile(const QString& fileName);
  // Loads the file again, creating it first when it is missing.
  void Reload();
  // Writes the whole document over the file, under the configuration lock. Nothing is written
  // when the file is missing or write-protected. A ".VQK" file (any case) is first copied to
  // the same name with ".~vqk". Raises an Exception, writing nothing, when the document does not
  // stand for the file (see above).
  void Save();
  // A new file of three lines, each ended by CR LF: the declaration, the start tag of the root
  // with "Version" = "1.1", its end tag; compressed and enciphered as the settings ask. The root
  // name is taken over; an existing file is left alone.
  void CreateNewFile(const QString& rootName);

  // ---- Values by key path ----
  // Key paths: the parts between "\" or "/" below the document element, whatever its name;
  // leading, trailing and doubled separators do not matter, the empty key names the document
  // element. Reads never create elements; writes create every missing element as a last child
  // and check each part (FindElement).

  // The texts of the element's text children, trimmed of the characters up to U+0020 at both
  // ends; the default (trimmed) when the key names no element or one without children.
  QString ReadText(const QString& key, const QString& defaultText);
  // Replaces the element's first text, or gives it one. Without an element the error box
  // "Entry cannot be added." is shown and nothing changes. Saves outside a batch.
  void WriteText(const QString& key, const QString& text);
  // Typed: "s" and the text; Untyped: the text alone. Another letter reads the default.
  QString ReadString(const QString& key, const QString& defaultValue);
  void WriteString(const QString& key, const QString& text);
  // Typed: "l" and the items ("s" and the item with "|" and "#" escaped, joined by "|");
  // Untyped: the escaped items joined by "|". The list is cleared, then filled, and status set
  // to "OK", when the key holds a list.
  void ReadList(const QString& key, QStringList& list, QString& status);
  void WriteList(const QString& key, const QStringList& list);

  // ---- Attributes (plain text) ----
  // Empty when the element or the attribute is missing.
  QString ReadAttribute(const QString& key, const QString& name);
  // An integer text gives its value, anything else the default.
  int ReadAttributeInt(const QString& key, const QString& name, int defaultValue);
  // Creates the path; the attribute name is checked like a key part. Without an element the
  // error box "Entry cannot be added." is shown. Saves outside a batch.
  void WriteAttribute(const QString& key, const QString& name, const QString& value);

  // Removes the element with its subtree and the single line break before it; the empty key
  // empties the document element (children and attributes) but keeps it. Outside a batch the
  // file is saved and loaded again.
  void DeleteKey(const QString& key);

  // Write batches; calls pair up. The outermost BeginCaching loads the file; inside a batch
  // nothing is saved and nothing reloaded; the outermost EndCaching always saves.
  void BeginCaching();
  void EndCaching();

  // Finds the element of a key, creating what is missing. Each part is checked first (the
  // texts below, followed by the key as given):
  //   a blank             "TOrlConfigXML: Key darf keine Leerzeichen enthalten: "
  //   ">"                 "TOrlConfigXML: Key darf kein > Zeichen enthalten: "
  //   "<"                 "TOrlConfigXML: Key darf kein < Zeichen enthalten: "
  //   a first character that is no ASCII letter and no "_", or a later one that is no XML
  //   name character     "TOrlConfigXML: Key darf kein " + the character + " Zeichen enthalten: "
  // Then the copy is loaded again when it is too old. The null node without a document;
  // firstChild receives the first child the element had when it was found (null when created).
  pugi::xml_node FindElement(const QString& key, pugi::xml_node* firstChild = nullptr);

  // ---- The document, for callers that walk or build it ----
  // Null before the first load of the file. Nodes taken from it live until the next load. The
  // object's path cache is forgotten whenever the document is handed out for changes.
  pugi::xml_document* Document();
  const pugi::xml_document* Document() const { return document_.get(); }
  // An element's text as ReadText gathers it (without the final trim), any other node's value,
  // an attribute's value; then one trailing LF without a CR before it dropped.
  static QString GetNodeText(const pugi::xml_node& node);
  static QString GetNodeText(const pugi::xml_attribute& attribute);
  // Appends a new element as last child of parent, on a line of its own: a line break goes
  // before it when it is the parent's first child element (unless the parent's content already
  // ends with one) and after it always.
  static pugi::xml_node AppendChildElement(pugi::xml_node parent, QStringView name);
  // Sets an attribute to a plain value, adding it after the others when it is new.
  static void SetElementAttribute(pugi::xml_node element, QStringView name, QStringView value);

  // ---- Settings ----
  const QString& FileName() const { return fileName_; }
  const QString& RootName() const { return rootName_; }
  void SetRootName(const QString& name) { rootName_ = name; }
  // Seconds after which a read or write outside a batch loads the file again; 599.
  int MaxAge() const { return maxAge_; }
  void SetMaxAge(int seconds) { maxAge_ = seconds; }
  bool Caching() const { return cacheDepth_ > 0; }
  int CacheDepth() const { return cacheDepth_; }
  // The parser's lines of the last load that found the file not well-formed.
  const QStringList& Errors() const { return errors_; }
  // Not empty: the file is enciphered on disk with this password (set before OpenFile).
  const QString& Password() const { return password_; }
  void SetPassword(const QString& password) { password_ = password; }
  // Values without a type letter.
  bool Untyped() const { return untyped_; }
  void SetUntyped(bool untyped) { untyped_ = untyped; }
  // Whether a file that is not well-formed shows its parser lines before the exception.
  bool ShowErrors() const { return showErrors_; }
  void SetShowErrors(bool show) { showErrors_ = show; }
  // The file is a zlib stream on disk.
  bool Compress() const { return compress_; }
  void SetCompress(bool compress) { compress_ = compress; }
  // Whether the file cannot be written; an error while asking counts as write-protected.
  bool IsReadOnly() const;
  // The last load found no document it could read in the file (not well-formed, or not to be
  // deciphered): nothing is written over it.
  bool LoadFailed() const { return loadFailed_; }

 private:
  struct CachedPart {
    QString name;
    pugi::xml_node element;
  };

  // The parts of a key, the root name first.
  QStringList SplitPath(const QString& key) const;
  // The element of a key for reading, through the path cache; null when missing.
  pugi::xml_node FindNode(const QString& key);
  // Loads the file when no batch is open and the copy is older than MaxAge seconds.
  void CheckReload();
  // Reads the file under the lock, deciphers, unpacks and parses it; a file that cannot be
  // deciphered or is no XML ends the load silently, one that is not well-formed raises.
  void LoadFromFile();
  // The document in the file's format, before compression and cipher.
  QByteArray SerializedDocument() const;
  // The bytes for the disk: compressed and enciphered as the settings ask.
  QByteArray ForDisk(const QByteArray& plain) const;
  // Replaces the file's content by the bytes; the caller holds the configuration lock.
  void WriteFileBytes(const QByteArray& bytes) const;
  void SaveOutsideBatch();

  std::unique_ptr<pugi::xml_document> document_;
  QString fileName_;
  QString rootName_;
  int maxAge_ = 599;
  int cacheDepth_ = 0;
  QStringList errors_;
  std::vector<CachedPart> pathCache_;
  QString password_;
  bool untyped_ = false;
  bool showErrors_ = true;
  bool compress_ = false;
  // When the copy was loaded (monotonic milliseconds).
  qint64 loadedMs_ = 0;
  // The last load of the file failed: the document (an older one, or none) is not the file's.
  bool loadFailed_ = false;
  // The file ends with a line break after the document element.
  bool trailingLineBreak_ = true;
};
