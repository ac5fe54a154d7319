// The layer creation hook the view unit installs.
#include "imaging/core/view/view_services.h"

namespace calmora {

TPVLayerCreator CreateLayerHook = nullptr;

}  // namespace calmora
