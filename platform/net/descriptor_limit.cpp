/*
 * Lifts the soft RLIMIT_NOFILE to the hard limit, which needs no privileges.
 */
#include "descriptor_limit.h"

#include <sys/resource.h>

namespace platform {

long raiseOpenDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // A refused raise is no error: the old soft limit is returned. -1 means the limits could not
    // be read.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<long>(limit.rlim_cur);
}

}  // namespace platform
