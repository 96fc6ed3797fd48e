// Helpers shared by the window tests: model files, an isolated settings
// store, and places that even root cannot write to.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <vector>

namespace brennick::test {

// A model file of reference records. Records go at even offsets, each the
// opcode word 63 00, fourteen zero bytes, the code (low byte first) and two
// zero bytes; `gap` bytes of 0x11 go before each record.
QByteArray ModelWith(const std::vector<std::uint16_t>& codes, int gap = 6);
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Points the per-user settings at a fresh folder for the life of the object.
class IsolatedSettings {
  public:
    IsolatedSettings();
    ~IsolatedSettings();
    QString Folder() const;  // a folder of its own inside a private temporary one
    QString File() const;    // where the store lives: <folder>/Halvane.conf
    void WriteRaw(const QByteArray& text) const;
    QByteArray ReadRaw() const;

  private:
    QTemporaryDir dir_;
};

// Makes a file or folder unwritable for this process, root included, until
// destroyed: `chattr +i` where the file system allows it, otherwise the
// effective user id drops to nobody (65534) and the place is left readable.
class Unwritable {
  public:
    explicit Unwritable(QString path);
    ~Unwritable();
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    bool Ok() const { return ok_; }
    QString How() const { return how_; }

  private:
    QString path_;
    bool ok_ = false;
    bool immutable_ = false;
    bool droppedUid_ = false;
    QString how_;
};

// Runs a program and returns its exit code, -1 when it could not start.
int Run(const QString& program, const QStringList& arguments);

}  // namespace brennick::test
