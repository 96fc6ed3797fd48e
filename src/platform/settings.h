// The per-user settings store: a section of named string values under the
// maker's key.
//
// Windows: the registry key HKEY_CURRENT_USER\Software\<organisation>, each
// section a subkey, each value a REG_SZ. Elsewhere: the user's settings file
// of the organisation in Qt's native format ($XDG_CONFIG_HOME/<organisation>.conf
// on Linux), each section a [group]. Both go through QSettings.
//
// A failure raises ERegistryException with one of three messages, which the
// error box shows as they are: "Failed to create key <section>", "Failed to
// set data for '<name>'" and "Invalid data type for '<name>'".
#pragma once

#include <QSettings>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace brennick::platform {

// Where an organisation's settings are kept, and in what format.
struct SettingsPlace {
    QSettings::Format format = QSettings::NativeFormat;
    // What QSettings is opened on: a registry key or a file. Empty means
    // Qt's own place for the organisation in the user's scope.
    QString name;
    bool operator==(const SettingsPlace&) const = default;
};

enum class SettingsSystem { Windows, Other };

// On Windows the key HKEY_CURRENT_USER\Software\<organisation> itself, named
// in full: QSettings given only an organisation would use the subkey
// ...\<organisation>\OrganizationDefaults instead. Elsewhere Qt's native
// user-scope file of the organisation ($XDG_CONFIG_HOME/<organisation>.conf).
SettingsPlace SettingsPlaceOf(const QString& organisation, SettingsSystem system);

// The system this program was built for.
SettingsSystem ThisSystem();

// Tests keep the store away from the user's own: while a place is set, every
// RegIniFile opens it instead of the system's (on Windows, an INI file in
// place of the registry key); std::nullopt restores the system's place.
void SetSettingsPlaceForTesting(std::optional<SettingsPlace> place);

// A settings store that cannot be read or written as asked; Message() is
// the text for the user.
class ERegistryException : public std::runtime_error {
  public:
    explicit ERegistryException(const QString& message);
    QString Message() const;
};

class RegIniFile {
  public:
    // Opens (and on the first write creates) the store of the organisation.
    explicit RegIniFile(QString organisation);

    // The value's text if the section and the value exist, else the default.
    // A value that holds anything but a plain string raises
    // "Invalid data type for '<name>'"; an empty string is returned as such.
    QString ReadString(const QString& section, const QString& name,
                       const QString& defaultValue) const;

    // Creates the section if it is missing and stores the text at once.
    // Raises "Failed to create key <section>" when a missing section cannot be
    // created, "Failed to set data for '<name>'" when the value cannot be stored.
    // A failed write may be tried again later with a fresh attempt.
    void WriteString(const QString& section, const QString& name, const QString& value);

    // Where the values live: a file path, or the registry path on Windows.
    QString Location() const;

  private:
    QString organisation_;
};

}  // namespace brennick::platform
