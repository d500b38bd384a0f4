#pragma once
// Every socket is a descriptor, and the usual soft limit of 1024 open descriptors would stop a
// server long before its clients do.

namespace platform {

// Raises the soft limit on open descriptors to the hard limit; returns the limit now in force.
long raiseOpenDescriptorLimit();

}  // namespace platform
