/*
 * Checks plat::ProtectPassword and UnprotectPassword, which turn a password into a text field
 * bound to a per-user key file at PasswordKeyPath, and back. The fixture points XDG_CONFIG_HOME at
 * a new temporary folder for each test and restores it afterwards, so every test starts without a
 * key, and the first ProtectPassword creates one. The tests cover the round trip, the empty
 * password, the key's mode and size, and damaged fields. They also cover key files that others can
 * reach, that are a named pipe or a symbolic link, or that are too short, all of which must fail
 * with GetLastError set.
 */
#include "platform/password_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/last_error.h"
#include "tests/support/test_env.h"

namespace {
// Each test gets its own settings folder, so each has its own key.
class PasswordProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset variable is saved as an empty string, and TearDown restores that empty value.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    saved_ = old ? old : "";
    setenv("XDG_CONFIG_HOME", testenv::MakeTempDir("pwkey").c_str(), 1);
  }
  void TearDown() override { setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); }
  static mode_t KeyMode() {
    struct stat st {};
    // Returns the permission bits, including setuid, setgid and sticky, or 0 when the key file
    // does not exist.
    return ::stat(plat::PasswordKeyPath().c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  std::string saved_;
};

TEST_F(PasswordProtectionTest, RoundTripsAndHidesThePassword) {
  const std::string passwords[] = {"secret", "P@ss\tword with spaces", "\x93\xfa\x96\x7b" "pw",
                                   std::string(300, 'x')};
  for (const std::string& pw : passwords) {
    std::optional<std::string> field = plat::ProtectPassword(pw);
    ASSERT_TRUE(field);
    EXPECT_TRUE(plat::IsProtectedPassword(*field));
    // The field must not contain the password in plain form, nor any tab or line-break character.
    EXPECT_EQ(field->find(pw), std::string::npos);
    EXPECT_EQ(field->find_first_of("\t\r\n"), std::string::npos);
    EXPECT_EQ(plat::UnprotectPassword(*field), pw);
  }
  // A fresh nonce each time: the same password never gives the same field.
  EXPECT_NE(plat::ProtectPassword("secret"), plat::ProtectPassword("secret"));
}

TEST_F(PasswordProtectionTest, EmptyPasswordIsAnEmptyFieldAndMakesNoKey) {
  EXPECT_EQ(plat::ProtectPassword(""), std::string());
  EXPECT_FALSE(std::filesystem::exists(plat::PasswordKeyPath()));
}

TEST_F(PasswordProtectionTest, KeyIsCreatedOnFirstUseForTheUserOnly) {
  // Unprotecting a marked field while no key exists fails.
  EXPECT_FALSE(plat::UnprotectPassword(std::string(plat::kProtectedPasswordMarker) + "AAAA"));
  EXPECT_FALSE(std::filesystem::exists(plat::PasswordKeyPath()));  // reading never makes a key
  ASSERT_TRUE(plat::ProtectPassword("pw"));
  EXPECT_EQ(KeyMode(), 0600u);
  // The key is 32 bytes, the same size the symbolic-link test writes for its target.
  EXPECT_EQ(std::filesystem::file_size(plat::PasswordKeyPath()), 32u);
}

TEST_F(PasswordProtectionTest, FieldsThatCannotBeUnprotected) {
  std::optional<std::string> field = plat::ProtectPassword("secret");
  ASSERT_TRUE(field);
  std::string flipped = *field;
  // Changes one character near the end, so the length and marker stay intact but the content no
  // longer matches.
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
  const std::string marker(plat::kProtectedPasswordMarker);
  const std::string damaged[] = {"secret", "", marker, marker + "not base64!", marker + "AAAA",
                                 field->substr(0, field->size() - 4), flipped, *field + "\r"};
  for (const std::string& f : damaged) EXPECT_FALSE(plat::UnprotectPassword(f)) << f;

  // Under another user's (here: a new) key the field is unusable.
  std::filesystem::remove(plat::PasswordKeyPath());
  ASSERT_TRUE(plat::ProtectPassword("other"));
  EXPECT_FALSE(plat::UnprotectPassword(*field));
}

TEST_F(PasswordProtectionTest, KeyReachableByOthersIsRefused) {
  std::optional<std::string> field = plat::ProtectPassword("secret");
  ASSERT_TRUE(field);
  // Each mode gives the group or others some access, and both protecting and unprotecting refuse
  // with ERROR_ACCESS_DENIED.
  for (mode_t mode : {0644, 0640, 0602}) {
    ASSERT_EQ(::chmod(plat::PasswordKeyPath().c_str(), mode), 0);
    EXPECT_FALSE(plat::ProtectPassword("x"));
    EXPECT_EQ(plat::GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(plat::UnprotectPassword(*field));
  }
  // Going back to 0600 makes the same key usable again, so the refusals came from the mode alone.
  ASSERT_EQ(::chmod(plat::PasswordKeyPath().c_str(), 0600), 0);
  EXPECT_EQ(plat::UnprotectPassword(*field), "secret");
}

TEST_F(PasswordProtectionTest, NamedPipeAsKeyIsRefusedWithoutWaiting) {
  std::optional<std::string> field = std::string("unset");
  DWORD error = ERROR_SUCCESS;
  // field starts as a non-empty value, so only an actual failed call can leave it empty
  // afterwards.
  EXPECT_TRUE(testenv::ReturnsWithoutBlockingOnPipe(plat::PasswordKeyPath(), [&] {
    field = plat::ProtectPassword("x");
    error = plat::GetLastError();  // the last error is the thread's own
  }));
  EXPECT_FALSE(field);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

TEST_F(PasswordProtectionTest, SymbolicLinkOrDamagedKeyIsRefused) {
  std::string real = testenv::MakeTempDir("realkey") + "/k";
  testenv::WriteFileBytes(real, std::string(32, 'k'));
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  // A link to a 0600 file of the right size is still refused.
  std::filesystem::create_symlink(real, plat::PasswordKeyPath());
  EXPECT_FALSE(plat::ProtectPassword("x"));
  EXPECT_EQ(plat::GetLastError(), ERROR_ACCESS_DENIED);

  std::filesystem::remove(plat::PasswordKeyPath());
  // A 5-byte key file has safe permissions but the wrong size, and it is refused with
  // ERROR_INVALID_DATA instead of access denied.
  testenv::WriteFileBytes(plat::PasswordKeyPath(), "short");
  ASSERT_EQ(::chmod(plat::PasswordKeyPath().c_str(), 0600), 0);
  EXPECT_FALSE(plat::ProtectPassword("x"));
  EXPECT_EQ(plat::GetLastError(), ERROR_INVALID_DATA);
}
}  // namespace
