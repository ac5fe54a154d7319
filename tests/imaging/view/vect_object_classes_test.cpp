// User object classes: names found by class, the registry's clean-up, and the operations a
// class overrides reached through the base class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "imaging/view/vect_objects.h"
#include "imaging/view/vect_unit.h"
#include "platform/device_bitmap.h"

namespace calmora {
namespace {

// Each test starts from an empty registry and gives the program's back when it ends.
class VectUserObjectClasses : public testing::Test {
 protected:
  // Moves the program's registry aside and installs an empty one, so each lookup in a test sees
  // only that test's registrations. TearDown moves the saved one back and drops whatever the test
  // left, including the null registry that FreeVectObjectClasses leaves.
  void SetUp() override {
    saved_ = std::move(UserObjectClasses);
    UserObjectClasses = std::make_unique<std::vector<TPVVUserObjectClass>>();
  }
  void TearDown() override { UserObjectClasses = std::move(saved_); }

 private:
  // Holds the program's registry while a test runs. It can be null when none existed before SetUp.
  std::unique_ptr<std::vector<TPVVUserObjectClass>> saved_;
};

struct Gauge : TPVVUserObject {};
struct Dial : TPVVUserObject {};
// Knob derives from Gauge, so typeid(Knob) is a distinct type. Lookup by class matches only the
// exact type, which is why the Knob case expects an empty name even though a Gauge entry exists.
struct Knob : Gauge {};

// Gauge and Meter both make a Gauge, so the class Gauge must give "Gauge", the earlier of the two.
// The Knob factory returns the base pointer type, so its entry is keyed on TPVVUserObject rather
// than Knob. A type nobody registered, such as int, gives "".
TEST_F(VectUserObjectClasses, NamesAreFoundByClassFirstRegistrationFirst) {
  RegisterVectObjectClass("Gauge", [] { return std::make_unique<Gauge>(); });
  RegisterVectObjectClass("Meter", [] { return std::make_unique<Gauge>(); });
  RegisterVectObjectClass("Dial", [] { return std::make_unique<Dial>(); });
  // A factory answering the base class registers the base class, not what it makes.
  RegisterVectObjectClass("Knob", []() -> std::unique_ptr<TPVVUserObject> {
    return std::make_unique<Knob>();
  });

  struct Case {
    const std::type_info& Class;
    const char* Name;
  };
  const Case cases[] = {{typeid(Gauge), "Gauge"},
                        {typeid(Dial), "Dial"},
                        {typeid(Knob), ""},
                        {typeid(TPVVUserObject), "Knob"},
                        {typeid(int), ""}};
  // Streaming the expected name makes a failing row show which case it was.
  for (const Case& c : cases) EXPECT_EQ(GetVectObjectClassName(c.Class), c.Name) << c.Name;

  // The name an instance's class is written under makes an instance of that class again.
  const auto made = CreateVectObjectByClassName("Meter");
  ASSERT_NE(made, nullptr);
  // Binding to a reference of the polymorphic base makes typeid report the dynamic type. Here that
  // is Gauge, even though the instance was made under the name "Meter".
  const TPVVUserObject& instance = *made;
  const std::string name = GetVectObjectClassName(typeid(instance));
  EXPECT_EQ(name, "Gauge");
  const auto again = CreateVectObjectByClassName(name);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(dynamic_cast<Gauge*>(again.get()), nullptr);
}

TEST_F(VectUserObjectClasses, EntriesWithoutAClassAreNotFoundByClass) {
  // Pushed straight into the registry instead of through RegisterVectObjectClass, so the entry
  // carries no class to match. It can still be created by name but never found by class.
  UserObjectClasses->push_back({"Unnamed", [] { return std::make_unique<Gauge>(); }});
  EXPECT_EQ(GetVectObjectClassName(typeid(Gauge)), "");
  EXPECT_NE(CreateVectObjectByClassName("Unnamed"), nullptr);
}

TEST_F(VectUserObjectClasses, FreeingTheRegistryForgetsEveryClass) {
  RegisterVectObjectClass("Gauge", [] { return std::make_unique<Gauge>(); });
  // Freeing leaves the registry null. Class lookups then give "", and name lookups give null,
  // instead of failing on the missing vector.
  FreeVectObjectClasses();
  EXPECT_FALSE(UserObjectClasses);
  EXPECT_EQ(GetVectObjectClassName(typeid(Gauge)), "");
  EXPECT_EQ(CreateVectObjectByClassName("Gauge"), nullptr);
  FreeVectObjectClasses();  // twice is harmless
  // A class registered afterwards makes a registry of its own.
  RegisterVectObjectClass("Dial", [] { return std::make_unique<Dial>(); });
  ASSERT_TRUE(UserObjectClasses);
  EXPECT_EQ(UserObjectClasses->size(), 1u);
  EXPECT_EQ(GetVectObjectClassName(typeid(Dial)), "Dial");
}

// Records which of its operations were called, with what.
class Recorder : public TPVVUserObject {
 public:
  // Each override appends one line to Calls, so the test can compare the whole sequence of virtual
  // dispatches against one expected vector.
  void Created() override { Calls.push_back("Created"); }
  void SetHandle(int32_t AHandle) override {
    // Calls the base first so Handle is still stored; the test checks it reads 7 afterwards.
    TPVVUserObject::SetHandle(AHandle);
    Calls.push_back("SetHandle " + std::to_string(AHandle));
  }
  void SaveToStream(TStream*) override { Calls.push_back("SaveToStream"); }
  void LoadFromStream(TStream*) override { Calls.push_back("LoadFromStream"); }
  // Clone is const, which is why Calls is mutable.
  std::unique_ptr<TPVVUserObject> Clone() const override {
    Calls.push_back("Clone");
    return std::make_unique<Recorder>();
  }
  void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
                 int32_t Y) override {
    Calls.push_back("MouseDown " + Describe(Button, Shift, X, Y));
  }
  void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
               int32_t Y) override {
    Calls.push_back("MouseUp " + Describe(Button, Shift, X, Y));
  }
  void MouseMove(platform::TShiftState Shift, int32_t X, int32_t Y) override {
    // MouseMove carries no button, so mbLeft is passed only to keep the Describe format. The
    // expected "MouseMove 0 4 8 9" shows it printed as 0.
    Calls.push_back("MouseMove " + Describe(platform::mbLeft, Shift, X, Y));
  }
  void MouseEnter() override { Calls.push_back("MouseEnter"); }
  void MouseLeave() override { Calls.push_back("MouseLeave"); }
  void KeyDown(uint16_t& Key, platform::TShiftState Shift) override {
    Calls.push_back("KeyDown " + std::to_string(Key) + " " + std::to_string(Shift.Bits));
    // Zeroing the key tells the caller the object consumed it; the test checks key becomes 0.
    Key = 0;  // taken
  }
  void Draw(platform::TBitmap&, int32_t X1, int32_t, int32_t X2, int32_t, bool DrawingAlpha,
            double zx, double) override {
    // std::to_string(true) gives "1" and std::to_string(2.0) gives "2.000000", hence the expected
    // "Draw 10 20 1 2.000000".
    Calls.push_back("Draw " + std::to_string(X1) + " " + std::to_string(X2) + " " +
                    std::to_string(DrawingAlpha) + " " + std::to_string(zx));
  }

  // Formats the button as an int, then the shift bits, X and Y. With ssCtrl the expected strings
  // show the bits as 4, mbRight as 1 and mbMiddle as 2.
  static std::string Describe(platform::TMouseButton Button, platform::TShiftState Shift,
                              int32_t X, int32_t Y) {
    return std::to_string(static_cast<int>(Button)) + " " + std::to_string(Shift.Bits) + " " +
           std::to_string(X) + " " + std::to_string(Y);
  }
  mutable std::vector<std::string> Calls;
};

TEST(VectUserObject, EveryOperationReachesTheClass) {
  auto owned = std::make_unique<Recorder>();
  Recorder& recorder = *owned;
  // The object is held only through the base pointer, so every call below goes through the virtual
  // table. The reference kept beforehand still reads Calls after ownership moves.
  std::unique_ptr<TPVVUserObject> object = std::move(owned);
  platform::TShiftState shift;
  shift.Include(platform::ssCtrl);
  platform::TBitmap dest;
  uint16_t key = 113;

  object->Created();
  object->SetHandle(7);
  // Recorder never touches the stream, so null streams are enough here.
  object->SaveToStream(nullptr);
  object->LoadFromStream(nullptr);
  EXPECT_NE(object->Clone(), nullptr);
  object->MouseDown(platform::mbRight, shift, 3, 4);
  object->MouseUp(platform::mbMiddle, shift, -5, 6);
  object->MouseMove(shift, 8, 9);
  object->MouseEnter();
  object->MouseLeave();
  object->KeyDown(key, shift);
  object->Draw(dest, 10, 11, 20, 21, true, 2.0, 2.0);

  const std::vector<std::string> expected = {
      "Created",        "SetHandle 7",   "SaveToStream",     "LoadFromStream",
      "Clone",          "MouseDown 1 4 3 4", "MouseUp 2 4 -5 6", "MouseMove 0 4 8 9",
      "MouseEnter",     "MouseLeave",    "KeyDown 113 4",    "Draw 10 20 1 2.000000"};
  EXPECT_EQ(recorder.Calls, expected);
  EXPECT_EQ(recorder.Handle, 7);
  EXPECT_EQ(key, 0);
}

// Checks the base class's defaults: the key is left untouched, the mouse handlers do nothing,
// Handle stays -1, and Clone still returns an object.
TEST(VectUserObject, TheBaseClassTakesNoKeyAndKeepsItsHandle) {
  TPVVUserObject base;
  uint16_t key = 27;
  base.KeyDown(key, platform::TShiftState{});
  EXPECT_EQ(key, 27);  // a key the object does not take stays for the view
  base.MouseDown(platform::mbLeft, platform::TShiftState{}, 0, 0);
  base.MouseUp(platform::mbLeft, platform::TShiftState{}, 0, 0);
  base.MouseMove(platform::TShiftState{}, 0, 0);
  base.MouseEnter();
  base.MouseLeave();
  EXPECT_EQ(base.Handle, -1);
  EXPECT_NE(base.Clone(), nullptr);
}

}  // namespace
}  // namespace calmora
