/*
 * Checks how ProfileString and ProfileInt resolve a key: which of two files supplies it, how text
 * is cut to the caller's buffer and how it becomes a number. The fixture writes both files to a
 * temporary directory and points the environment at them before each test. Environment variables
 * belong to the whole process, so the old values are put back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/profile.h"
#include "support/files.h"

namespace {

// $VORDODBC_INI and a private HOME, each with a profile file, restored after.
class Profile : public testing::Test {
protected:
    void SetUp() override {
        // The old values must be kept before the setenv calls below overwrite them.
        Keep("HOME", home_);
        Keep(vordo::kProfileEnvironmentVariable, named_);
        // The two files differ on purpose: section and key case vary, blanks surround a value, Cut
        // is commented out here, and OnlyUser stands under another section, so both must come from
        // the user's file.
        vtest::WriteFile(
            dir_.File("named.ini"),
            "; comment\n[Probe]\n  Both = from named  \nOnlyNamed=n\n# Cut=no\n[Other]\nOnlyUser=wrong section\n");
        vtest::WriteFile(dir_.File(vordo::kProfileUserFile),
                         "[probe]\nboth=from user\nOnlyUser=u\nNumber=-42abc\nCut=abcdefgh\n");
        setenv(vordo::kProfileEnvironmentVariable, dir_.File("named.ini").c_str(), 1);
        setenv("HOME", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        Restore("HOME", home_);
        Restore(vordo::kProfileEnvironmentVariable, named_);
    }

    // size may be at most 64, the size of out. The returned count must match the text actually
    // stored, even when it was cut.
    static std::string Read(const char* key, size_t size = 64) {
        char out[64] = {};
        size_t n = vordo::ProfileString("Probe", key, "default", out, size);
        EXPECT_EQ(n, std::string(out).size());
        return out;
    }

private:
    // set tells a variable that was absent from one that was empty, so Restore can unset the
    // former.
    struct Saved {
        bool set = false;
        std::string value;
    };
    static void Keep(const char* name, Saved& saved) {
        const char* v = getenv(name);
        saved.set = v != nullptr;
        saved.value = v ? v : "";
    }
    static void Restore(const char* name, const Saved& saved) {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }

    vtest::TempDir dir_;
    Saved home_;
    Saved named_;
};

// Each key is looked up file by file: the named file first, then the user's.
TEST_F(Profile, EachKeyComesFromTheFirstFileThatHasIt) {
    struct Case {
        const char* key;
        const char* value;
    };
    for (const Case& c : {Case{"Both", "from named"}, Case{"BOTH", "from named"}, Case{"OnlyNamed", "n"},
                          Case{"OnlyUser", "u"}, Case{"Cut", "abcdefgh"}, Case{"Missing", "default"}})
        EXPECT_EQ(Read(c.key), c.value) << c.key;
}

TEST_F(Profile, ValuesAreCutToTheBuffer) {
    // Four bytes hold three characters and the terminator; the default text is cut by the same
    // rule.
    EXPECT_EQ(Read("Cut", 4), "abc");
    EXPECT_EQ(Read("Missing", 3), "de");
    char untouched = 'x';
    EXPECT_EQ(vordo::ProfileString("Probe", "Cut", "d", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST_F(Profile, NumbersAreTheLeadingDecimalOrTheDefault) {
    EXPECT_EQ(vordo::ProfileInt("Probe", "Number", 7), -42);
    // The key exists with the value "n", so the result is 0; the default 7 is for a missing key
    // only.
    EXPECT_EQ(vordo::ProfileInt("Probe", "OnlyNamed", 7), 0);
    EXPECT_EQ(vordo::ProfileInt("Probe", "Missing", 7), 7);
}

}  // namespace
