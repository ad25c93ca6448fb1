#pragma once
// The router's own module handle: it is also the provider module from which the
// library takes the operations the provider implements itself.

namespace modsim {

// A handle for the library's symbol lookup; null when it cannot be had.
void* SelfModule();

}  // namespace modsim
