/*
 * Checks which place the settings get on each system, and how RegIniFile turns stored INI text
 * into strings and back. The read test puts raw text in the store and reads it through a new
 * RegIniFile; the write test goes the other way and inspects the raw text. Both go through the
 * fixture's settings_, which gives access to that text without RegIniFile.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <QSettings>

#include "support/qt_support.h"

namespace brennick::platform {
namespace {

// The system is passed as an argument, so both answers are checked on any host. The parentheses
// around SettingsPlace are needed because the macro would otherwise split its braces at the comma.
TEST(SettingsPlace, RegistryKeyOnWindowsNativeFileElsewhere) {
    // Named in full on Windows: with only an organisation, Qt would write to
    // HKEY_CURRENT_USER\Software\Halvane\OrganizationDefaults.
    EXPECT_EQ(SettingsPlaceOf(QStringLiteral("Halvane"), SettingsSystem::Windows),
              (SettingsPlace{QSettings::NativeFormat,
                             QStringLiteral("HKEY_CURRENT_USER\\Software\\Halvane")}));
    EXPECT_EQ(SettingsPlaceOf(QStringLiteral("Halvane"), SettingsSystem::Other),
              (SettingsPlace{QSettings::NativeFormat, QString()}));
}

// Google Test builds a new fixture for each test, and settings_ exists before any RegIniFile a
// test creates.
class RegIniFileTest : public ::testing::Test {
  protected:
    void Store(const QByteArray& text) { settings_.WriteRaw(text); }
    QByteArray Stored() { return settings_.ReadRaw(); }

    test::IsolatedSettings settings_;
};

// A null expected means an exception, which keeps it apart from "", a valid result.
struct ReadCase {
    const char* stored;
    const char* expected;  // nullptr: raises "Invalid data type for 'Load'"
};

TEST_F(RegIniFileTest, ReadsOnlyPlainStringsAndFallsBackWhenMissing) {
    const ReadCase cases[] = {
        {"", "fallback"},                       // no file yet
        {"[Other]\nLoad=/x\n", "fallback"},     // another section
        {"[Brennick]\nSave=/x\n", "fallback"},  // another value
        {"[Brennick]\nLoad=\n", ""},            // empty is not missing
        {"[Brennick]\nLoad=/srv/models\n", "/srv/models"},
        {"[Brennick]\nLoad=\"/a,b\"\n", "/a,b"},  // quoted comma: one string
        {"[Brennick]\nLoad=42\n", "42"},          // INI has no numbers
        {"[Brennick]\nLoad=/a,b\n", nullptr},     // unquoted comma: a list
        {"[Brennick]\nLoad=@ByteArray(/a)\n", nullptr},
        {"[Brennick]\nLoad=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n", nullptr},
    };
    for (const ReadCase& c : cases) {
        Store(c.stored);
        // Created after Store and anew for each case, so that no values read for an earlier case
        // can be carried over.
        const RegIniFile settings("Halvane");
        if (c.expected) {
            EXPECT_EQ(settings.ReadString("Brennick", "Load", "fallback"), QString(c.expected))
                << c.stored;
        } else {
            try {
                // The fallback is given here too: a value of the wrong kind must raise the error
                // and not be treated as missing.
                settings.ReadString("Brennick", "Load", "fallback");
                ADD_FAILURE() << "no error for " << c.stored;
            } catch (const ERegistryException& error) {
                EXPECT_EQ(error.Message(), "Invalid data type for 'Load'") << c.stored;
            }
        }
    }
}

TEST_F(RegIniFileTest, WritesAtOnceAndKeepsCommasInOneString) {
    RegIniFile settings("Halvane");
    settings.WriteString("Brennick", "Load", "/home/p/Bf 109, Fw 190");
    // Read while settings is still alive, so the text must already have been written without
    // waiting for the destructor.
    EXPECT_TRUE(Stored().contains("[Brennick]"));
    EXPECT_TRUE(Stored().contains("Load=\"/home/p/Bf 109, Fw 190\"")) << Stored().constData();
    // A second object reads the value back without the quotes, which belong to the file's syntax
    // and not to the string.
    EXPECT_EQ(RegIniFile("Halvane").ReadString("Brennick", "Load", {}), "/home/p/Bf 109, Fw 190");
    EXPECT_EQ(settings.Location(), settings_.File());
}

}  // namespace
}  // namespace brennick::platform
