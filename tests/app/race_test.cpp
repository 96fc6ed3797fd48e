// The window and brennick-cli on one model at once, started a random moment
// apart, twenty times for each pair: whoever wins, the model ends as an
// uninterrupted Convert leaves it or as it was, a final undo gives back every
// original byte, and a run that lost says so (the window in its message, the
// tool on standard error).
#include <QAction>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <memory>

#include "app/mainform.h"
#include "files/runlock.h"
#include "model/undo.h"
#include "support/model_bytes.h"
#include "support/qt_support.h"
#include "support/state_folder.h"
#include "support/test_files.h"

using brennick::test::IsolatedSettings;
using brennick::test::ReadFile;
using brennick::test::TestStateFolder;
using brennick::test::WriteFile;

namespace {

// Large enough that the two overlap: 512 KiB with a record every 200 bytes or so.
QByteArray BigModel() {
    // QuietBytes gives the filler the records are written over; 512 << 10 is 524288 bytes.
    brennick::test::Bytes bytes = brennick::test::QuietBytes(512 << 10, 7);
    const std::uint16_t codes[] = {brennick::test::kRocket, brennick::test::kBomb,
                                   brennick::test::kDropTank};
    // Steps run from 198 to 210 bytes, so the offsets go 64, 262, 462, 664 and on. `at` advances
    // before `i`, and the 40-byte margin ends the loop before a record start gets too near the
    // end.
    for (std::size_t at = 64, i = 0; at + 40 < bytes.size(); at += 198 + 2 * (i % 7), ++i)
        brennick::test::PutRecord(bytes, at, codes[i % 3]);
    // The QByteArray takes its own copy, so it outlives the local buffer.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// A status of -1 stands for a tool that did not start or that crashed; a default ToolRun already
// reads as a failure.
struct ToolRun {
    int status = -1;
    QString err;
};

}  // namespace

// Qt Test calls init before each data row and cleanup after it, so every row gets new settings and
// a new state folder, while dir_ serves all rows.
class WindowAndToolTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        settings_ = std::make_unique<IsolatedSettings>();
        state_ = std::make_unique<TestStateFolder>();
    }
    void cleanup() {
        state_.reset();
        settings_.reset();
    }
    void endAsOneOfTheTwo_data();
    void endAsOneOfTheTwo();

  private:
    ToolRun RunTool(const QString& command, const QString& path, int delayMs,
                    const std::function<void()>& meanwhile);
    std::unique_ptr<IsolatedSettings> settings_;
    std::unique_ptr<TestStateFolder> state_;
    QTemporaryDir dir_;
};

// Runs the tool as a separate process and calls `meanwhile` on this thread while the tool may
// still be working, which lets the callback touch widgets. Standard error is read after the wait.
ToolRun WindowAndToolTest::RunTool(const QString& command, const QString& path, int delayMs,
                                   const std::function<void()>& meanwhile) {
    QProcess tool;
    tool.start(QStringLiteral(BRENNICK_CLI), {command, path});
    // Here `meanwhile` is never called. The status of -1 and the empty text then fail the caller's
    // checks.
    if (!tool.waitForStarted(30000)) return {};
    QThread::msleep(static_cast<unsigned long>(delayMs));
    meanwhile();
    tool.waitForFinished(60000);
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardError())};
}

void WindowAndToolTest::endAsOneOfTheTwo_data() {
    QTest::addColumn<bool>("windowUndoes");
    QTest::addColumn<QString>("tool");
    // True in the rows where one side undoes, so that there is a conversion to take back.
    QTest::addColumn<bool>("startConverted");
    QTest::newRow("window Convert, tool convert") << false << QStringLiteral("convert") << false;
    QTest::newRow("window Convert, tool undo") << false << QStringLiteral("undo") << true;
    QTest::newRow("window Undo Convert, tool convert") << true << QStringLiteral("convert") << true;
}

void WindowAndToolTest::endAsOneOfTheTwo() {
    QFETCH(bool, windowUndoes);
    QFETCH(QString, tool);
    QFETCH(bool, startConverted);
    const QString path = dir_.filePath(QStringLiteral("m.mdl"));
    const QByteArray original = BigModel();
    WriteFile(path, original);
    // One run with no rival gives the reference bytes; the undo after it shows that they can be
    // taken back before the trials begin.
    QCOMPARE(RunTool(QStringLiteral("convert"), path, 0, [] {}).status, 0);
    const QByteArray converted = ReadFile(path);
    QCOMPARE(brennick::RunUndo(brennick::test::FsPath(path)).result,
             brennick::UndoResult::Restored);

    const QString anotherRun = QString::fromLatin1(brennick::files::kAnotherRun);
    // The fixed seed repeats the same delays, 0 to 9 ms, on every run; how the two processes
    // interleave still varies.
    QRandomGenerator random(20261216);
    for (int trial = 0; trial < 20; ++trial) {
        WriteFile(path, original);
        // Converting with the tool, not by writing the converted bytes, also leaves behind what an
        // undo needs.
        if (startConverted) QCOMPARE(RunTool(QStringLiteral("convert"), path, 0, [] {}).status, 0);
        TForm1 form;
        QStringList messages;
        // Set before ChooseModel, so a message raised while the model is chosen is collected and
        // checked too.
        form.ShowMessage = [&](QMessageBox::Icon, const QString& text) { messages << text; };
        form.ChooseModel(path);
        const ToolRun run = RunTool(tool, path, random.bounded(10), [&] {
            if (windowUndoes)
                form.Undo1->trigger();
            else
                form.Button2->click();
        });
        const QByteArray now = ReadFile(path);
        // A mixture of the two contents, or a shortened file, matches neither and fails.
        QVERIFY2(now == original || now == converted, qPrintable(QString::number(trial)));
        // A loser says why: the other run, or nothing left to undo.
        QVERIFY2(run.status == 0 || run.err.contains(anotherRun) ||
                     run.err.contains(QStringLiteral("nothing to undo")),
                 qPrintable(run.err));
        // No message at all passes, as when the window wins; a message of any other kind fails.
        for (const QString& message : messages)
            QVERIFY2(message.contains(QStringLiteral("another Convert or undo of it is running")) ||
                         message.contains(QStringLiteral("nothing to undo")) ||
                         message.contains(QStringLiteral("was interrupted")),
                     qPrintable(message));
        for (const std::string& name : state_->Files())
            QVERIFY2(name.find(".new") == std::string::npos, name.c_str());
        // NothingToUndo is accepted because the model may already be back to its original; the
        // byte comparison below fails if it is still converted.
        const auto undo = brennick::RunUndo(brennick::test::FsPath(path));
        QVERIFY(undo.result == brennick::UndoResult::Restored ||
                undo.result == brennick::UndoResult::NothingToUndo);
        QVERIFY2(ReadFile(path) == original, qPrintable(QString::number(trial)));
    }
}

QTEST_MAIN(WindowAndToolTest)
#include "race_test.moc"
