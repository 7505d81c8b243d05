#pragma once
// A height-balanced (AVL) binary search tree over items that compare themselves with each other,
// a string item, and a set of UTF-16 strings built on the tree. The database layer keeps the
// names of tables it found to exist, and of those it found missing, in such sets.

#include <QString>

#include <memory>

// One node of the tree and, at the same time, the key it carries. The items of one tree are of
// one kind.
class TBinTreeItem {
 public:
  TBinTreeItem() = default;
  virtual ~TBinTreeItem() = default;
  TBinTreeItem(const TBinTreeItem&) = delete;
  TBinTreeItem& operator=(const TBinTreeItem&) = delete;

  // The sign of the other item's key compared with this item's key: 1 when the other's is
  // greater, -1 when it is smaller, 0 when both are equal.
  virtual int Compare(const TBinTreeItem& other) const = 0;
  // Copies this item's key into the other item.
  virtual void CopyTo(TBinTreeItem& other) const = 0;

  const TBinTreeItem* Left() const { return left_.get(); }
  const TBinTreeItem* Right() const { return right_.get(); }
  // -1 when the left subtree is one level higher, 0 when both are equally high, +1 when the
  // right one is.
  int Balance() const { return balance_; }
  // 1 when inserted, one more each time an equal key was added again.
  int Count() const { return count_; }

 private:
  friend class TBinTree;
  std::unique_ptr<TBinTreeItem> left_;
  std::unique_ptr<TBinTreeItem> right_;
  qint8 balance_ = 0;
  int count_ = 1;
};

class TVQStringTreeItem : public TBinTreeItem {
 public:
  explicit TVQStringTreeItem(const QString& key) : key_(key) {}
  const QString& Key() const { return key_; }
  // Ordinal, by UTF-16 code units.
  int Compare(const TBinTreeItem& other) const override;
  void CopyTo(TBinTreeItem& other) const override;

 private:
  QString key_;
};

// The tree owns its items: it frees them on removal, on Clear and on destruction.
class TBinTree {
 public:
  TBinTree() = default;
  virtual ~TBinTree() = default;
  TBinTree(const TBinTree&) = delete;
  TBinTree& operator=(const TBinTree&) = delete;

  virtual void Clear() { root_.reset(); }
  // Inserts the item as a new node (the tree takes it and `item` becomes empty) and returns false;
  // when an equal key is present, that node's count rises by one, the item stays the caller's
  // and the result is true.
  virtual bool Add(std::unique_ptr<TBinTreeItem>& item);
  // As Add; `node` is the node that holds the key afterwards (the new item or the present one).
  virtual bool AddEx(std::unique_ptr<TBinTreeItem>& item, TBinTreeItem*& node);
  // Removes the node whose key equals the probe's; true when there was one. A node with two
  // children keeps its place and takes its in-order predecessor's key and count, and the
  // predecessor's node goes instead, so a node object may afterwards carry another key.
  virtual bool Delete(const TBinTreeItem& probe);
  bool Find(const TBinTreeItem& probe) const;
  const TBinTreeItem* Root() const { return root_.get(); }

 private:
  using Node = std::unique_ptr<TBinTreeItem>;
  static bool Insert(Node& place, Node& item, bool& grew, TBinTreeItem*& node);
  static bool Remove(Node& place, const TBinTreeItem& probe, bool& shrunk);
  static void RemovePredecessor(Node& place, TBinTreeItem& target, bool& shrunk);
  static void RotateLeft(Node& place);
  static void RotateRight(Node& place);
  static void DoubleRotateLeft(Node& place);
  static void DoubleRotateRight(Node& place);
  static void LeftGrew(Node& place, bool& grew);
  static void RightGrew(Node& place, bool& grew);
  static void LeftShrank(Node& place, bool& shrunk);
  static void RightShrank(Node& place, bool& shrunk);

  Node root_;
};

// A set of UTF-16 strings, compared ordinally and case-sensitively.
class TVQBTreeStringList {
 public:
  TVQBTreeStringList() : tree_(std::make_unique<TBinTree>()) {}
  // Adds the text unless the set holds it already.
  void Add(const QString& text);
  bool Contains(const QString& text) const;
  // Replaces the tree with a new empty one.
  void Clear() { tree_ = std::make_unique<TBinTree>(); }

 private:
  std::unique_ptr<TBinTree> tree_;
};
