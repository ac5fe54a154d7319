// Build and release of the CCITT fax decoder's two run-length decode trees: binary trees
// walked one stream bit at a time, a leaf holding the run-table index of its code.
#include "imaging/codecs/tiff/ccitt_codec.h"

namespace calmora {

namespace {

// Static roots, so a tree that was never built (or is released) has no children and the
// decoders can tell before walking it.
TCCITTTreeNode WhiteRoot;
TCCITTTreeNode BlackRoot;

void BuildTree(TCCITTTreeNode& Root, const TCCITTCode* Codes) {
  for (int32_t j = 0; j < kCCITTRunCodeCount; ++j)
    InsertCCITTCode(Root, Codes[j].Code, Codes[j].Length, j);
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
}

void FreeCCITTDecodeTrees() {
  FreeCCITTTree(WhiteRoot);
  FreeCCITTTree(BlackRoot);
  WhiteRoot.Value = kCCITTNoCode;
  BlackRoot.Value = kCCITTNoCode;
}

const TCCITTTreeNode* CCITTDecodeTree(int32_t Color) {
  const TCCITTTreeNode& root = Color == kCCITTWhite ? WhiteRoot : BlackRoot;
  return root.Child[0] == nullptr && root.Child[1] == nullptr ? nullptr : &root;
}

}  // namespace calmora
