// The settings store in the system's own registry (Wine's, in CI): the key
// HKEY_CURRENT_USER\Software\<organisation>\<section> with REG_SZ values,
// checked with the registry's own calls rather than through Qt.
#include "base/win32.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "platform/settings.h"

namespace brennick::platform {
namespace {

// An organisation of this test's own, its key removed before and after.
class TestOrganisation {
  public:
    // The process id keeps test programs running at the same time out of each other's keys:
    // process 1234 uses Software\BrennickTest1234.
    TestOrganisation()
        : name_(QStringLiteral("BrennickTest%1").arg(GetCurrentProcessId())),
          key_(L"Software\\" + name_.toStdWString()) {
        // Clears what an earlier process with the same id may have left. The result is ignored
        // because the key is usually absent.
        RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
    }
    // Also runs when an ASSERT leaves the test early.
    ~TestOrganisation() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
    // A copy would delete the key while the first object still needed it.
    TestOrganisation(const TestOrganisation&) = delete;
    TestOrganisation& operator=(const TestOrganisation&) = delete;

    const QString& name() const { return name_; }
    std::wstring Section(const wchar_t* section) const { return key_ + L"\\" + section; }

  private:
    // Must stay declared before key_, whose initialiser reads it.
    QString name_;
    std::wstring key_;
};

struct RegistryValue {
    DWORD type = REG_NONE;
    std::wstring text;  // REG_SZ only
    bool found = false;
};

// Accepts a value of any type so that the caller can check the type itself. A missing value, or
// one too large for the buffer, comes back with found false.
RegistryValue Read(const std::wstring& key, const wchar_t* name) {
    RegistryValue value;
    wchar_t buffer[1024] = {};
    // The call counts bytes, not characters, hence sizeof the whole array.
    DWORD size = sizeof buffer;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &value.type, buffer, &size);
    value.found = status == ERROR_SUCCESS;
    if (value.found && value.type == REG_SZ) value.text = buffer;
    return value;
}

TEST(Registry, FoldersAreStringValuesUnderTheOrganisationsKey) {
    const TestOrganisation organisation;
    // Declared after organisation and so destroyed first; the key is deleted only when the store
    // is done with it.
    RegIniFile settings(organisation.name());
    const QString folder = QStringLiteral("C:\\Flight Sim\\Bf 109, Fw 190\\Schwalbe \u00e4");
    settings.WriteString(QStringLiteral("Brennick"), QStringLiteral("Load"), folder);
    settings.WriteString(QStringLiteral("Brennick"), QStringLiteral("Save"), QString());

    const RegistryValue load = Read(organisation.Section(L"Brennick"), L"Load");
    // Stops here if the value is missing, since type and text would then hold only their defaults.
    ASSERT_TRUE(load.found);
    EXPECT_EQ(load.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(load.text, folder.toStdWString()) << "backslashes and commas kept as they are";
    const RegistryValue save = Read(organisation.Section(L"Brennick"), L"Save");
    ASSERT_TRUE(save.found) << "an empty folder is stored, not left out";
    EXPECT_EQ(save.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(save.text, L"");

    EXPECT_EQ(settings.ReadString(QStringLiteral("Brennick"), QStringLiteral("Load"), {}), folder);
    // The fallback "x" tells the two cases apart: a stored empty string comes back empty, and only
    // the missing "Gone" yields "x".
    EXPECT_EQ(settings.ReadString(QStringLiteral("Brennick"), QStringLiteral("Save"), "x"), "");
    EXPECT_EQ(settings.ReadString(QStringLiteral("Brennick"), QStringLiteral("Gone"), "x"), "x");
}

TEST(Registry, ValuesOfAnotherKindAreInvalidData) {
    const TestOrganisation organisation;
    const std::wstring section = organisation.Section(L"Brennick");
    const DWORD number = 42;
    // Creates the section's key if it is absent, so nothing has to be written through the store
    // first.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, section.c_str(), L"Load", REG_DWORD, &number,
                              sizeof number),
              ERROR_SUCCESS);
    // The written \0 and the literal's own terminator make the two nulls that end a REG_MULTI_SZ
    // list, and sizeof counts both.
    const wchar_t list[] = L"C:\\a\0C:\\b\0";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, section.c_str(), L"Save", REG_MULTI_SZ, list,
                              sizeof list),
              ERROR_SUCCESS);
    const RegIniFile settings(organisation.name());
    for (const char* name : {"Load", "Save"}) {
        // Caught by hand because the message, which names the value, is checked as well as the
        // exception's type.
        try {
            settings.ReadString(QStringLiteral("Brennick"), QString::fromLatin1(name), {});
            ADD_FAILURE() << "no error for " << name;
        } catch (const ERegistryException& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Invalid data type for '%1'").arg(name));
        }
    }
}

}  // namespace
}  // namespace brennick::platform
