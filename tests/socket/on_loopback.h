#pragma once

// The socket class on loopback in each family, for tests whose cases are
// spread over several files of the concern they check. on_loopback.cpp
// instantiates the suite for both families; every file's TEST_P of
// OnLoopback joins it.
#include <gtest/gtest.h>

#include <ostream>

namespace test {

struct Family {
    const char* name;
    int family;

    friend void PrintTo(const Family& f, std::ostream* out) { *out << f.name; }
};

class OnLoopback : public testing::TestWithParam<Family> {
  protected:
    int FamilyOf() const { return GetParam().family; }
};

}  // namespace test
