/*
 * Exercises the balanced binary tree and the string set built on it through their public calls
 * only. Items go in as unique pointers: Add and AddEx take a new key from the caller, but leave a
 * duplicate with the caller and raise the existing node's count instead. After each scenario
 * checkTree walks the whole tree and confirms three things: every node's stored balance equals
 * right height minus left height, that balance stays within one, and the in-order keys are sorted.
 * So the shape is verified, not just the lookups.
 */
#include "foundation/base/VQBTree.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <set>

namespace {

// Returns the base pointer type because Add and AddEx take a unique_ptr to TBinTreeItem by
// reference.
std::unique_ptr<TBinTreeItem> item(const QString& key) { return std::make_unique<TVQStringTreeItem>(key); }

// Valid only for trees filled through item(), since the cast assumes every node is a
// TVQStringTreeItem.
const QString& keyOf(const TBinTreeItem* node) { return static_cast<const TVQStringTreeItem*>(node)->Key(); }

// Checks order and balances below `node`, collects the keys in order and gives the height.
int checkSubtree(const TBinTreeItem* node, QStringList& keys) {
  if (node == nullptr) return 0;
  const int left = checkSubtree(node->Left(), keys);
  keys << keyOf(node);
  const int right = checkSubtree(node->Right(), keys);
  // The sign convention is right minus left: a node with only a right child must report +1.
  EXPECT_EQ(node->Balance(), right - left) << keyOf(node).toStdString();
  EXPECT_LE(std::abs(right - left), 1) << keyOf(node).toStdString();
  return 1 + std::max(left, right);
}

int checkTree(const TBinTree& tree, QStringList& keys) {
  keys.clear();
  const int height = checkSubtree(tree.Root(), keys);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  return height;
}

// Pads to five digits so string order equals numeric order, e.g. 7 becomes "00007" and sorts
// before "00010".
QString keyNumber(int n) { return QString::number(n).rightJustified(5, u'0'); }

TEST(TBinTree, CountsAKeyAddedAgain) {
  TBinTree tree;
  for (const char* key : {"b", "a", "c"}) {
    auto fresh = item(key);
    // Add returns false for a key that was not yet present.
    EXPECT_FALSE(tree.Add(fresh));
    EXPECT_EQ(fresh, nullptr);  // the tree took it
  }
  auto again = item("a");
  TBinTreeItem* node = nullptr;
  EXPECT_TRUE(tree.AddEx(again, node));
  ASSERT_NE(again, nullptr);  // still the caller's
  EXPECT_EQ(keyOf(node), "a");
  EXPECT_EQ(node->Count(), 2);
  QStringList keys;
  checkTree(tree, keys);
  EXPECT_EQ(keys, QStringList({"a", "b", "c"}));
  EXPECT_TRUE(tree.Find(TVQStringTreeItem("c")));
  // Find compares keys exactly, so "C" misses the stored "c".
  EXPECT_FALSE(tree.Find(TVQStringTreeItem("C")));
}

TEST(TBinTree, StaysBalancedForSortedInsertions) {
  TBinTree tree;
  for (int i = 0; i < 1000; ++i) {
    auto fresh = item(keyNumber(i));
    tree.Add(fresh);
  }
  QStringList keys;
  const int height = checkTree(tree, keys);
  EXPECT_EQ(keys.size(), 1000);
  // 1000 keys need at least 10 levels; 14 allows some slack for rebalancing while ruling out the
  // 1000-deep chain that sorted input builds in a tree without rebalancing.
  EXPECT_LE(height, 14);
}

TEST(TBinTree, DeletingARootWithTwoChildrenKeepsTheRootNode) {
  TBinTree tree;
  for (const char* key : {"d", "b", "f", "a", "c", "e", "g"}) {
    auto fresh = item(key);
    tree.Add(fresh);
  }
  auto again = item("c");
  // A second "c" only raises that node's count to 2; the delete below must carry this count along.
  tree.Add(again);
  const TBinTreeItem* root = tree.Root();
  ASSERT_EQ(keyOf(root), "d");
  EXPECT_TRUE(tree.Delete(TVQStringTreeItem("d")));
  // Delete copies the predecessor's key and count into the root node and removes the predecessor's
  // node instead, so the root pointer is unchanged.
  EXPECT_EQ(tree.Root(), root);
  EXPECT_EQ(keyOf(root), "c");  // the in-order predecessor, with its count
  EXPECT_EQ(root->Count(), 2);
  EXPECT_FALSE(tree.Delete(TVQStringTreeItem("d")));
  QStringList keys;
  checkTree(tree, keys);
  EXPECT_EQ(keys, QStringList({"a", "b", "c", "e", "f", "g"}));
}

TEST(TBinTree, KeepsItsShapeThroughMixedInsertionsAndDeletions) {
  // A fixed seed makes every run take the same path; the std::set is the reference for which keys
  // must be present.
  QRandomGenerator random(20240305);
  TBinTree tree;
  std::set<QString> expected;
  for (int step = 0; step < 4000; ++step) {
    const QString key = keyNumber(int(random.bounded(300)));
    if (random.bounded(3) == 0) {
      // Delete must report true exactly when the key was present, which is when the set erased
      // one.
      EXPECT_EQ(tree.Delete(TVQStringTreeItem(key)), expected.erase(key) == 1);
    } else {
      auto fresh = item(key);
      // Add's result means "already present", the inverse of the set's insert flag.
      EXPECT_EQ(tree.Add(fresh), !expected.insert(key).second);
    }
    // Checking every 97th step, including step 0, samples states across the run without walking
    // the tree 4000 times.
    if (step % 97 == 0) {
      QStringList keys;
      checkTree(tree, keys);
      ASSERT_EQ(keys, QStringList(expected.begin(), expected.end())) << "step " << step;
    }
  }
  tree.Clear();
  EXPECT_EQ(tree.Root(), nullptr);
}

TEST(TVQBTreeStringList, HoldsTextsCaseSensitively) {
  TVQBTreeStringList set;
  set.Add("TABLE");
  set.Add("TABLE");
  EXPECT_TRUE(set.Contains("TABLE"));
  EXPECT_FALSE(set.Contains("Table"));
  EXPECT_FALSE(set.Contains(""));
  set.Clear();
  EXPECT_FALSE(set.Contains("TABLE"));
  set.Add("");
  EXPECT_TRUE(set.Contains(""));
}

}  // namespace
