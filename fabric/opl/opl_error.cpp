#include "fabric/opl/opl_error.h"

namespace fabric {
namespace opl {

// One instantiation of each kind, shared by every user.
template class opl_error<opl_runtime_error_type>;
template class opl_error<opl_invalid_argument_error_type>;
template class opl_error<opl_out_of_range_error_type>;
template class opl_error<opl_unexpected_filed_type>;

}  // namespace opl
}  // namespace fabric
