/*
 * Implements an AVL tree of owned items ordered by their virtual Compare, and a string list built
 * on it. Nodes are held in unique_ptr slots, and every rebalancing routine takes a slot (a
 * parent's child pointer or root_) by reference so that a rotation can reseat it. balance_ is the
 * right subtree's height minus the left's, kept in -1..1. Insertion and removal recurse down, then
 * pass a grew or shrunk flag back up; each level adjusts its balance and rotates until the flag
 * clears. Equal keys are counted in count_ instead of being stored twice.
 */
#include "foundation/base/VQBTree.h"

#include "foundation/base/UnicodeHelper.h"

int TVQStringTreeItem::Compare(const TBinTreeItem& other) const {
  // The operands are reversed: the result is positive when this key sorts before the other's.
  // Every caller sends positive results left, so keys ascend from left to right in code-unit
  // order.
  return WideCompareStr(static_cast<const TVQStringTreeItem&>(other).key_, key_);
}

// Only the key moves; RemovePredecessor copies count_ separately. Both items must be
// TVQStringTreeItem.
void TVQStringTreeItem::CopyTo(TBinTreeItem& other) const { static_cast<TVQStringTreeItem&>(other).key_ = key_; }

// ---- Rotations -------------------------------------------------------------------------------

void TBinTree::RotateLeft(Node& place) {
  // The right child rises into the slot and the old node becomes its left child, taking over the
  // middle subtree. Balances are left to the callers, and place must have a right child.
  Node right = std::move(place->right_);
  place->right_ = std::move(right->left_);
  right->left_ = std::move(place);
  place = std::move(right);
}

// Mirror of RotateLeft; place must have a left child.
void TBinTree::RotateRight(Node& place) {
  Node left = std::move(place->left_);
  place->left_ = std::move(left->right_);
  left->right_ = std::move(place);
  place = std::move(left);
}

// A left child that leans right: its right child becomes the subtree's root.
void TBinTree::DoubleRotateRight(Node& place) {
  // Balances are set before rotating, from the inner node's lean. If it leaned left, its shorter
  // right part ends under p, which then leans right (+1). If it leaned right, left keeps the
  // shorter side and leans left (-1).
  TBinTreeItem& p = *place;
  TBinTreeItem& left = *p.left_;
  TBinTreeItem& inner = *left.right_;
  p.balance_ = inner.balance_ == -1 ? 1 : 0;
  left.balance_ = inner.balance_ == 1 ? -1 : 0;
  inner.balance_ = 0;
  RotateLeft(p.left_);
  RotateRight(place);
}

// A right child that leans left: its left child becomes the subtree's root.
void TBinTree::DoubleRotateLeft(Node& place) {
  // Mirror of DoubleRotateRight: the lean of the inner node decides the two outer balances.
  TBinTreeItem& p = *place;
  TBinTreeItem& right = *p.right_;
  TBinTreeItem& inner = *right.left_;
  p.balance_ = inner.balance_ == 1 ? -1 : 0;
  right.balance_ = inner.balance_ == -1 ? 1 : 0;
  inner.balance_ = 0;
  RotateRight(p.right_);
  RotateLeft(place);
}

// ---- Insertion -------------------------------------------------------------------------------

// The left subtree grew by one level.
void TBinTree::LeftGrew(Node& place, bool& grew) {
  // A right-leaning node becomes even and keeps its height. An even node leans left and has grown,
  // so grew stays true. A left-leaning node would reach -2, so it is rotated, after which its
  // height is what it was before the insert.
  TBinTreeItem& p = *place;
  if (p.balance_ == 1) {
    p.balance_ = 0;
    grew = false;
  } else if (p.balance_ == 0) {
    p.balance_ = -1;
  } else {
    TBinTreeItem& left = *p.left_;
    if (left.balance_ == -1) {
      p.balance_ = 0;
      left.balance_ = 0;
      RotateRight(place);
    } else {
      DoubleRotateRight(place);
    }
    grew = false;
  }
}

// Mirror of LeftGrew for growth on the right side.
void TBinTree::RightGrew(Node& place, bool& grew) {
  TBinTreeItem& p = *place;
  if (p.balance_ == -1) {
    p.balance_ = 0;
    grew = false;
  } else if (p.balance_ == 0) {
    p.balance_ = 1;
  } else {
    TBinTreeItem& right = *p.right_;
    if (right.balance_ == 1) {
      p.balance_ = 0;
      right.balance_ = 0;
      RotateLeft(place);
    } else {
      DoubleRotateLeft(place);
    }
    grew = false;
  }
}

bool TBinTree::Insert(Node& place, Node& item, bool& grew, TBinTreeItem*& node) {
  // An empty slot takes ownership of item, which leaves the caller's pointer null, and reports
  // growth. An equal key only raises count_, leaves item with the caller and returns true. In both
  // cases node ends on the stored or counted node.
  if (!place) {
    item->left_.reset();
    item->right_.reset();
    item->balance_ = 0;
    item->count_ = 1;
    node = item.get();
    place = std::move(item);
    grew = true;
    return false;
  }
  const int c = item->Compare(*place);
  if (c == 0) {
    ++place->count_;
    node = place.get();
    grew = false;
    return true;
  }
  // A positive c sends the item left, where the smaller keys are; any growth of the child is
  // settled at this level.
  const bool present = Insert(c > 0 ? place->left_ : place->right_, item, grew, node);
  if (grew) {
    if (c > 0) LeftGrew(place, grew);
    else RightGrew(place, grew);
  }
  return present;
}

bool TBinTree::Add(std::unique_ptr<TBinTreeItem>& item) {
  TBinTreeItem* node = nullptr;
  // Returns whether the key was already present; in that case item still owns the new object.
  return AddEx(item, node);
}

bool TBinTree::AddEx(std::unique_ptr<TBinTreeItem>& item, TBinTreeItem*& node) {
  bool grew = false;
  return Insert(root_, item, grew, node);
}

// ---- Deletion --------------------------------------------------------------------------------

// The left subtree became one level lower.
void TBinTree::LeftShrank(Node& place, bool& shrunk) {
  // A left-leaning node becomes even and its height drops, so shrunk stays true. An even node now
  // leans right without losing height. A right-leaning node reaches +2 and is rotated.
  TBinTreeItem& p = *place;
  if (p.balance_ == -1) {
    p.balance_ = 0;
  } else if (p.balance_ == 0) {
    p.balance_ = 1;
    shrunk = false;
  } else {
    TBinTreeItem& right = *p.right_;
    // With a right child leaning right, the single rotation lowers the height and shrunk stays
    // true; it also stays true after the double rotation.
    if (right.balance_ >= 0) {
      if (right.balance_ == 0) {
        // Around a balanced child the height stays as it was.
        p.balance_ = 1;
        right.balance_ = -1;
        shrunk = false;
      } else {
        p.balance_ = 0;
        right.balance_ = 0;
      }
      RotateLeft(place);
    } else {
      DoubleRotateLeft(place);
    }
  }
}

// Mirror of LeftShrank for a loss on the right side.
void TBinTree::RightShrank(Node& place, bool& shrunk) {
  TBinTreeItem& p = *place;
  if (p.balance_ == 1) {
    p.balance_ = 0;
  } else if (p.balance_ == 0) {
    p.balance_ = -1;
    shrunk = false;
  } else {
    TBinTreeItem& left = *p.left_;
    if (left.balance_ <= 0) {
      if (left.balance_ == 0) {
        p.balance_ = -1;
        left.balance_ = 1;
        shrunk = false;
      } else {
        p.balance_ = 0;
        left.balance_ = 0;
      }
      RotateRight(place);
    } else {
      DoubleRotateRight(place);
    }
  }
}

// Moves the key and count of the rightmost node below `place` into `target` and frees that node.
void TBinTree::RemovePredecessor(Node& place, TBinTreeItem& target, bool& shrunk) {
  // This is called on the left subtree of the node being removed, so following right children
  // reaches the largest key below it. Each level on the way back applies RightShrank, because the
  // loss came from its right side.
  if (place->right_) {
    RemovePredecessor(place->right_, target, shrunk);
    if (shrunk) RightShrank(place, shrunk);
    return;
  }
  place->CopyTo(target);
  target.count_ = place->count_;
  // The predecessor has no right child, so its left child, possibly null, takes its slot.
  place = std::move(place->left_);
  shrunk = true;
}

bool TBinTree::Remove(Node& place, const TBinTreeItem& probe, bool& shrunk) {
  if (!place) {
    shrunk = false;
    return false;
  }
  // A matching node is removed whatever its count_.
  const int c = probe.Compare(*place);
  if (c > 0) {
    const bool found = Remove(place->left_, probe, shrunk);
    if (shrunk) LeftShrank(place, shrunk);
    return found;
  }
  if (c < 0) {
    const bool found = Remove(place->right_, probe, shrunk);
    if (shrunk) RightShrank(place, shrunk);
    return found;
  }
  // With at most one child, the node is replaced by that child. With two, the predecessor's key
  // and count overwrite it and the node itself stays in place, so only its left side can shrink.
  if (!place->right_) {
    place = std::move(place->left_);
    shrunk = true;
  } else if (!place->left_) {
    place = std::move(place->right_);
    shrunk = true;
  } else {
    RemovePredecessor(place->left_, *place, shrunk);
    if (shrunk) LeftShrank(place, shrunk);
  }
  return true;
}

bool TBinTree::Delete(const TBinTreeItem& probe) {
  bool shrunk = false;
  return Remove(root_, probe, shrunk);
}

bool TBinTree::Find(const TBinTreeItem& probe) const {
  // Walks down without recursion, using the same direction rule as Insert.
  const TBinTreeItem* node = root_.get();
  while (node != nullptr) {
    const int c = probe.Compare(*node);
    if (c == 0) return true;
    node = c > 0 ? node->Left() : node->Right();
  }
  return false;
}

// ---- TVQBTreeStringList ----------------------------------------------------------------------

void TVQBTreeStringList::Add(const QString& text) {
  // The item is created as a base-class pointer because Add takes a unique_ptr<TBinTreeItem> by
  // reference; when the text is new, the pointer is left null.
  std::unique_ptr<TBinTreeItem> item = std::make_unique<TVQStringTreeItem>(text);
  tree_->Add(item);  // a text already present leaves the probe here, to be freed
}

// A temporary item serves as the probe; only its key is compared.
bool TVQBTreeStringList::Contains(const QString& text) const { return tree_->Find(TVQStringTreeItem(text)); }
