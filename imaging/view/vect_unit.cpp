// Set-up and clean-up of the vector-object unit (clipboard format, editor shortcuts, class list).
#include "imaging/view/vect_unit.h"

#include <utility>

#include "imaging/core/view/view_services.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/clipboard_formats.h"

namespace calmora {

uint32_t VectClipboardFormat = 0;
std::array<platform::TShortCut, 12> TextEditorShortcuts{};
std::unique_ptr<std::vector<TPVVUserObjectClass>> UserObjectClasses;

void InitVectUnit() {
  VectClipboardFormat = platform::RegisterClipboardFormat("PICTAVO VECT");
  // The editors find each action by its place in this list, so the order is fixed.
  const char keys[12] = {'L', 'E', 'R', 'J', 'C', 'X', 'V', 'F', 'B', 'I', 'U', 'G'};
  for (size_t i = 0; i < TextEditorShortcuts.size(); ++i)
    TextEditorShortcuts[i] = platform::CtrlShortCut(keys[i]);
  UserObjectClasses = std::make_unique<std::vector<TPVVUserObjectClass>>();
  LoadObjectsWithoutViewProc = LoadObjectsWithoutView;
}

void FinalizeVectUnit() {
  LoadObjectsWithoutViewProc = nullptr;
  FreeVectObjectClasses();
}

void RegisterVectObjectClass(const std::string& Name,
                             std::function<std::unique_ptr<TObject>()> Create,
                             const std::type_info& Class) {
  if (!UserObjectClasses) UserObjectClasses = std::make_unique<std::vector<TPVVUserObjectClass>>();
  UserObjectClasses->push_back(TPVVUserObjectClass{Name, std::move(Create), &Class});
}

void FreeVectObjectClasses() { UserObjectClasses.reset(); }

}  // namespace calmora
