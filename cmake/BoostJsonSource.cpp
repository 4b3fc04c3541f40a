// Boost.JSON's implementation, compiled once where Boost comes as headers only.
#include <boost/json/src.hpp>
