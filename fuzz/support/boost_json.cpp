// Boost.JSON's sources, built into the fuzz library with coverage so that the
// fuzzer sees which parser paths an input reaches.
#include <boost/json/src.hpp>
