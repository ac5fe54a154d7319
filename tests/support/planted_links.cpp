// PlantedLinks: the folders, the table of cases and the check that a save left them alone.
#include "tests/support/planted_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tests/support/unprivileged_child.h"

namespace calmora::test {

namespace {

namespace fs = std::filesystem;

// kRoot is user id 0. kOther is the id that RunUnprivileged's child runs as, so the cases mark
// "another user's" links with it.
constexpr uid_t kRoot = 0;
constexpr uid_t kOther = kUnprivilegedId;

// One folder that the constructor makes directly below the scratch folder, with its owner (used
// for both user and group) and its mode.
struct FolderMade {
  const char* Name;
  uid_t Owner;
  mode_t Mode;
};

// "shared" is sticky and open to all, as /tmp is, and "private" is the only folder root alone may
// enter. Arrange and LeftAsArranged walk this list, so a folder added here is also expected among
// the scratch folder's entries.
constexpr FolderMade kFolders[] = {
    {"shared", kRoot, 01777},        {"private", kRoot, 0700},
    {"own", kRoot, 0755},            {"others", kOther, 0755},
    {"others-shared", kOther, 01777},
};

}  // namespace

// Built once on first call and shared by every test. In each case with Refused true, some link
// owned by kOther sits in root's sticky "shared" folder. The controls differ only in who owns the
// link or the folder that holds it.
const std::vector<PlantedLinkCase>& PlantedLinkCases() {
  static const std::vector<PlantedLinkCase> cases = {
      {"another user's link in the shared folder, absolute text", "shared",
       {{"shared/*", "@/private/*", kOther}}, true},
      {"another user's link in the shared folder, relative text", "shared",
       {{"shared/*", "../private/*", kOther}}, true},
      {"root's link in its own folder leading to another user's link in the shared folder", "own",
       {{"own/*", "../shared/*", kRoot}, {"shared/*", "../private/*", kOther}}, true},
      {"a name whose folder is another user's link in the shared folder", "shared/dir",
       {{"shared/dir", "../private", kOther}}, true},
      {"root's link whose text passes another user's folder link in the shared folder", "own",
       {{"own/*", "@/shared/dir/*", kRoot}, {"shared/dir", "@/private", kOther}}, true},
      {"root's folder link leading to another user's folder link in the shared folder", "own/dir",
       {{"own/dir", "../shared/dir", kRoot}, {"shared/dir", "../private", kOther}}, true},
      // Followed as ever.
      {"root's own link in the shared folder", "shared", {{"shared/*", "../private/*", kRoot}},
       false},
      {"root's own folder link in the shared folder", "shared/dir",
       {{"shared/dir", "@/private", kRoot}}, false},
      {"another user's link in that user's own folder", "others",
       {{"others/*", "../private/*", kOther}}, false},
      {"another user's link in that user's own shared folder", "others-shared",
       {{"others-shared/*", "../private/*", kOther}}, false},
  };
  return cases;
}

// scratch_ already exists here, because members are built before the body runs. chown needs root.
// A failure is recorded and the constructor goes on, so the test reports it rather than throwing.
PlantedLinks::PlantedLinks(std::string fileName) : fileName_(std::move(fileName)) {
  for (const FolderMade& folder : kFolders) {
    const std::string path = scratch_.File(folder.Name);
    fs::create_directory(path);
    // The mode last: a change of owner may clear some of its bits.
    if (::chown(path.c_str(), folder.Owner, folder.Owner) != 0 ||
        ::chmod(path.c_str(), folder.Mode) != 0)
      ADD_FAILURE() << "cannot give " << path << " its owner and mode";
  }
}

std::string PlantedLinks::Expanded(const std::string& pattern) const {
  std::string text = pattern;
  if (!text.empty() && text.front() == '@') text.replace(0, 1, scratch_.Path());
  if (const size_t star = text.find('*'); star != std::string::npos)
    text.replace(star, 1, fileName_);
  return text;
}

std::string PlantedLinks::Folder(const PlantedLinkCase& which) const {
  return scratch_.File(which.Folder);
}

// Only the folders' contents are removed, so the folders keep the owner and mode the constructor
// gave them. Links may be made in any order, because a link may lead nowhere when it is made.
void PlantedLinks::Arrange(const PlantedLinkCase& which, const std::string& earlier) {
  for (const FolderMade& folder : kFolders) {
    for (const std::string& entry : EntriesOf(scratch_.File(folder.Name)))
      fs::remove_all(scratch_.File(std::string(folder.Name) + "/" + entry));
  }
  for (const PlantedLink& link : which.Links) {
    const std::string name = scratch_.File(Expanded(link.Name));
    fs::create_symlink(Expanded(link.Text), name);
    // lchown changes the link itself, not what it leads to; the link's own owner is what tells the
    // cases apart.
    if (::lchown(name.c_str(), link.Owner, link.Owner) != 0)
      ADD_FAILURE() << "cannot give the link " << name << " its owner";
  }
  // `earlier` is written to the private file by its real name, not through the links.
  if (!earlier.empty() && !WriteFileBytes(Named(), earlier))
    ADD_FAILURE() << "cannot write " << Named();
}

::testing::AssertionResult PlantedLinks::LeftAsArranged(const PlantedLinkCase& which,
                                                        bool named) const {
  // lstat does not follow the link, so the link itself must still be there. read_symlink with an
  // error code answers an empty path on failure, which then fails the text comparison.
  for (const PlantedLink& link : which.Links) {
    const std::string name = scratch_.File(Expanded(link.Name));
    struct stat info {};
    std::error_code error;
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) ||
        info.st_uid != link.Owner || fs::read_symlink(name, error).string() != Expanded(link.Text))
      return ::testing::AssertionFailure() << "the link " << name << " is not as it was made";
  }
  std::vector<std::string> folders;
  for (const FolderMade& folder : kFolders) folders.push_back(folder.Name);
  std::sort(folders.begin(), folders.end());
  // Both lists are sorted (Entries sorts), so any file left beside the five folders, such as a
  // stray temporary, fails here.
  if (scratch_.Entries() != folders)
    return ::testing::AssertionFailure() << "something was added beside the folders";
  for (const FolderMade& folder : kFolders) {
    const std::string prefix = std::string(folder.Name) + "/";
    std::vector<std::string> expected;
    for (const PlantedLink& link : which.Links) {
      const std::string name = Expanded(link.Name);
      if (name.rfind(prefix, 0) == 0) expected.push_back(name.substr(prefix.size()));
    }
    // The named file is allowed only in "private", and only when the caller says the save reached
    // it.
    if (named && prefix == "private/") expected.push_back(fileName_);
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string> found = EntriesOf(scratch_.File(folder.Name));
    if (found != expected) {
      ::testing::AssertionResult failure = ::testing::AssertionFailure();
      failure << folder.Name << " holds";
      for (const std::string& entry : found) failure << " \"" << entry << "\"";
      return failure;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace calmora::test
