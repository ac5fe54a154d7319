// Set-up and clean-up of the vector-object unit (clipboard format, editor shortcuts, class list),
// and the unit's globals. Only the library's static set-up calls the two routines, once each,
// in its fixed order of units.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "imaging/base/defs.h"
#include "platform/shortcuts.h"

namespace calmora {

void InitVectUnit();
void FinalizeVectUnit();

// The id registered for "PICTAVO VECT"; nothing reads it.
extern uint32_t VectClipboardFormat;
// The text editors' shortcuts, Ctrl with L, E, R, J, C, X, V, F, B, I, U, G in this order.
extern std::array<platform::TShortCut, 12> TextEditorShortcuts;

// A user object class registered by name: it makes new instances for vector-object streams
// that name it, and streams write the name of an instance's class. Nothing in the library
// registers one.
struct TPVVUserObjectClass {
  std::string Name;
  std::function<std::unique_ptr<TObject>()> Create;
  // The class Create makes, as its result type names it; nil: not known.
  const std::type_info* Class = nullptr;
};
// The registry of user object classes; it exists from the unit's set-up to its clean-up.
extern std::unique_ptr<std::vector<TPVVUserObjectClass>> UserObjectClasses;
// Adds a class to the registry (made here when a program registers before the set-up); a
// name registered twice keeps its first class, which is the one streams find.
void RegisterVectObjectClass(const std::string& Name,
                             std::function<std::unique_ptr<TObject>()> Create,
                             const std::type_info& Class);
// The same with the class taken from the factory's result, std::unique_ptr<the class>: a
// factory that answers a base class pointer registers the base class.
template <typename Factory>
void RegisterVectObjectClass(const std::string& Name, Factory Create) {
  using Made = typename std::invoke_result_t<Factory&>::element_type;
  static_assert(std::is_base_of_v<TObject, Made>, "a factory makes objects");
  RegisterVectObjectClass(Name, std::function<std::unique_ptr<TObject>()>(std::move(Create)),
                          typeid(Made));
}
// Frees every entry and the registry (the unit's clean-up).
void FreeVectObjectClasses();

}  // namespace calmora
