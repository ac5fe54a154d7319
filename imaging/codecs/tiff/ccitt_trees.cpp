// Build and release of the CCITT fax decoder's two run-length decode trees: binary trees
// walked one stream bit at a time, a leaf holding the run-table index of its code, and the
// lookup tables drawn from them that decode the first 13 bits at once.
#include "imaging/codecs/tiff/ccitt_codec.h"

namespace calmora {

namespace {

// Static roots, so a tree that was never built (or is released) has no children and the
// decoders can tell before walking it.
TCCITTTreeNode WhiteRoot;
TCCITTTreeNode BlackRoot;

uint8_t WhiteTable[kCCITTRunTableSize];
uint8_t BlackTable[kCCITTRunTableSize];

void BuildTree(TCCITTTreeNode& Root, const TCCITTCode* Codes) {
  for (int32_t j = 0; j < kCCITTRunCodeCount; ++j)
    InsertCCITTCode(Root, Codes[j].Code, Codes[j].Length, j);
}

// What the walk from Root finds along each possible start of the stream: the answer the tree
// gives, or kCCITTRunTableLonger where the walk goes on past the table's bits.
void BuildTable(const TCCITTTreeNode& Root, uint8_t* Table) {
  for (uint32_t bits = 0; bits < kCCITTRunTableSize; ++bits) {
    const TCCITTTreeNode* node = &Root;
    int32_t found = kCCITTRunTableLonger;
    for (int32_t step = kCCITTRunTableBits - 1; step >= 0; --step) {
      node = node->Child[(bits >> step) & 1u];
      if (node == nullptr) {
        found = kCCITTNoCode;
        break;
      }
      if (node->Value != kCCITTNoCode) {
        found = node->Value;
        break;
      }
    }
    Table[bits] = static_cast<uint8_t>(found);
  }
}

}  // namespace

bool InsertCCITTCode(TCCITTTreeNode& Root, uint32_t Code, int32_t Length, int32_t Index) {
  if (Length < 1 || Length > 32) return false;
  TCCITTTreeNode* node = &Root;
  for (int32_t k = Length - 1; k >= 0; --k) {
    const uint32_t bit = (Code >> k) & 1u;
    if (node->Child[bit] == nullptr) node->Child[bit] = new TCCITTTreeNode;
    node->Value = kCCITTNoCode;  // a node with a child is an inner node
    node = node->Child[bit];
  }
  node->Value = Index;
  return true;
}

// Recursive: codes are at most 32 bits, so is the depth.
void FreeCCITTTree(TCCITTTreeNode& Node) {
  for (TCCITTTreeNode*& child : Node.Child) {
    if (child == nullptr) continue;
    FreeCCITTTree(*child);
    delete child;
    child = nullptr;
  }
}

void BuildCCITTDecodeTrees() {
  FreeCCITTDecodeTrees();
  BuildTree(WhiteRoot, kCCITTWhiteRunCodes);
  BuildTree(BlackRoot, kCCITTBlackRunCodes);
  BuildTable(WhiteRoot, WhiteTable);
  BuildTable(BlackRoot, BlackTable);
}

void FreeCCITTDecodeTrees() {
  FreeCCITTTree(WhiteRoot);
  FreeCCITTTree(BlackRoot);
  WhiteRoot.Value = kCCITTNoCode;
  BlackRoot.Value = kCCITTNoCode;
}

const uint8_t* CCITTRunCodeTable(int32_t Color) {
  return CCITTDecodeTree(Color) == nullptr ? nullptr
                                           : Color == kCCITTWhite ? WhiteTable : BlackTable;
}

const TCCITTTreeNode* CCITTDecodeTree(int32_t Color) {
  const TCCITTTreeNode& root = Color == kCCITTWhite ? WhiteRoot : BlackRoot;
  return root.Child[0] == nullptr && root.Child[1] == nullptr ? nullptr : &root;
}

bool CCITTDecodeTreesBuilt() {
  return CCITTDecodeTree(kCCITTWhite) != nullptr && CCITTDecodeTree(kCCITTBlack) != nullptr;
}

}  // namespace calmora
