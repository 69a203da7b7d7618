/*
 * Isolates the home before gmock reads its flags and runs every test.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "tests/support/test_env.h"

int main(int argc, char** argv) {
  testenv::IsolateHome();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
