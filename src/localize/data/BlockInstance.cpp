/*
 * Formats a block's name and identifier as two lines, leaving out the pose.
 */
#include "localize/data/BlockInstance.h"

namespace Tessel::Vela::Validation::Data {

std::string BlockInstance::ToString() const { return "Name: " + name + "\nID: " + blockId; }

}  // namespace Tessel::Vela::Validation::Data
