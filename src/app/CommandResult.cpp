/*
 * Keeps one process-wide status, initially 0, changeable through the returned reference.
 */
#include "app/Commands.h"

namespace Tessel::Vela::Toolbox::App {

int& CommandResult() {
    static int status = 0;
    return status;
}

}  // namespace Tessel::Vela::Toolbox::App
