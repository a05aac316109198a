#include "localize/ToolbarSetUp.h"

#include <stdexcept>

namespace Tessel::Vela::Validation::Util {

void RefuseToolbarSetup(Engine::Component& toolbar, const char* failure) {
    toolbar.gameObject()->SetActive(false);
    throw std::logic_error(failure);
}

}  // namespace Tessel::Vela::Validation::Util
