// Helpers shared by the window tests: model files and file contents as Qt
// data, and an isolated settings store. Files this process cannot write come
// from support/unwritable.h.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/test_files.h"

namespace brennick::test {

// The model of support/model_bytes.h (ModelBytes) as Qt data: the records in
// order, each zero-filled with `gap` bytes of 0x11 before it and after the last.
QByteArray ModelWith(const std::vector<std::uint16_t>& codes, std::size_t gap = 6);
// Writes the whole file, creating its folder.
void WriteFile(const QString& path, const QByteArray& bytes);
// The whole file, empty when it cannot be read.
QByteArray ReadFile(const QString& path);
std::filesystem::path FsPath(const QString& path);

// Points the per-user settings at a fresh folder for the life of the object:
// the store is then File(), an INI file, on every system.
class IsolatedSettings {
  public:
    IsolatedSettings();
    ~IsolatedSettings();
    QString Folder() const;  // a folder of its own inside a temporary one
    QString File() const;    // where the store lives: <folder>/Halvane.conf
    void WriteRaw(const QByteArray& text) const;
    // A stored value ("Section/Name") as text; empty when there is none.
    QString Value(const QString& key) const;
    QByteArray ReadRaw() const;

  private:
    TempDir dir_;
};

}  // namespace brennick::test
