// Symbolic links another user may plant in a shared sticky folder (as /tmp), leading to a file
// in a folder only root may enter, and the controls a save follows as usual: one table of
// cases for every kind of save by name. Needs root, to give links to two users.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace calmora::test {

struct PlantedLink {
  const char* Name;  // below the scratch folder; '*' stands for the file's name
  const char* Text;  // the link's text; '*' as above, a leading '@' for the scratch folder
  uid_t Owner;
};

struct PlantedLinkCase {
  const char* What;
  const char* Folder;  // of the name saved, below the scratch folder
  std::vector<PlantedLink> Links;
  bool Refused;  // the save must fail with EACCES; otherwise it reaches the named file
};

// Every case: links of another user in the shared folder (absolute and relative texts, as the
// last part of the name and among its folders, reached directly or through root's own links)
// and the controls (root's own links there, another user's links in that user's own folders).
const std::vector<PlantedLinkCase>& PlantedLinkCases();

// The folders: "shared" (root's, 1777), "private" (root's, 0700, where every chain ends),
// "own" (root's, 0755), "others" (nobody's, 0755) and "others-shared" (nobody's, 1777).
class PlantedLinks {
 public:
  // `fileName` is the name of the saved name's last part and of the file the chains name.
  explicit PlantedLinks(std::string fileName);

  // Clears every folder, then makes the case's links, and the named file holding `earlier`
  // (none when `earlier` is empty).
  void Arrange(const PlantedLinkCase& which, const std::string& earlier);

  std::string Folder(const PlantedLinkCase& which) const;
  // The name the save is given.
  std::string Saved(const PlantedLinkCase& which) const { return Folder(which) + "/" + fileName_; }
  // The file every chain ends in.
  std::string Named() const { return scratch_.File("private/" + fileName_); }

  // Every link of the case still there with its owner and text, and nothing else in any
  // folder besides the named file when `named`.
  ::testing::AssertionResult LeftAsArranged(const PlantedLinkCase& which, bool named) const;

 private:
  std::string Expanded(const std::string& pattern) const;

  std::string fileName_;
  ScratchFolder scratch_{"calmora-planted"};
};

}  // namespace calmora::test
