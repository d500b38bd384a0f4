#pragma once
// The policy under which the battery evaluates Boost.Math's distributions: a result that
// underflows reads as 0 and a failed evaluation reports through errno instead of throwing, so
// a display tick never ends in an exception.

#include <boost/math/policies/policy.hpp>

namespace randtest {

using QuietMath = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>>;

}  // namespace randtest
