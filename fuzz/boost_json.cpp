// The whole of Boost.JSON, compiled here with the fuzzers' instrumentation.
#include <boost/json/src.hpp>
