// The real program on a virtual X server: it starts with its window, and
// clicking Exit ends it with the folders and its own path stored. Started with
// a model file, as a file manager's "Open with" does, it stores that file's
// folder.
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Started by xvfb-run with the program and its arguments. Finds the window by its title,
// clicks the middle of the Exit button (left 216, width 97, 16 pixels above
// the bottom of the 140-pixel client area, which lies under the menu bar) and
// waits for the program to end.
const char* const kScript = R"sh(
timeout 60 "$@" &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Brennick$' | head -n 1)
if [ -z "$wid" ]; then echo "no window"; kill $pid; exit 2; fi
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window ${WIDTH}x${HEIGHT}"
xdotool mousemove --window "$wid" 264 $((HEIGHT - 16)) click 1
wait $pid
echo "exit $?"
)sh";

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

  private slots:
    void startsAndExitsStoringTheFolders_data();
    void startsAndExitsStoringTheFolders();
};

void EndToEndTest::startsAndExitsStoringTheFolders_data() {
    QTest::addColumn<QStringList>("arguments");  // "<models>" is a folder holding a model
    QTest::addColumn<QString>("stored");         // "<home>" or "<models>"
    QTest::newRow("no argument") << QStringList() << "<home>";
    QTest::newRow("a model file") << QStringList({"<models>/spit.mdl"}) << "<models>";
    QTest::newRow("a model file and more")
        << QStringList({"<models>/spit.mdl", "-x", "<home>"}) << "<models>";
}

void EndToEndTest::startsAndExitsStoringTheFolders() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, stored);
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        QSKIP(
            "xvfb-run is not installed (Debian package xvfb): no X server to start the program on");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed: cannot click the program's window");

    QTemporaryDir config;
    QTemporaryDir home;
    QTemporaryDir models;
    QFile model(models.filePath(QStringLiteral("spit.mdl")));
    QVERIFY(model.open(QIODevice::WriteOnly));
    model.close();
    const auto place = [&](QString text) {
        return text.replace(QStringLiteral("<models>"), models.path())
            .replace(QStringLiteral("<home>"), home.path());
    };
    QStringList command = {QStringLiteral("-a"),
                           QStringLiteral("-s"),
                           QStringLiteral("-screen 0 1024x768x24"),
                           QStringLiteral("bash"),
                           QStringLiteral("-c"),
                           QString::fromLatin1(kScript),
                           QStringLiteral("bash"),
                           QStringLiteral(BRENNICK_PROGRAM)};
    for (const QString& argument : arguments) command << place(argument);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("HOME"), home.path());

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(xvfbRun, command);
    QVERIFY(run.waitForStarted());
    if (!run.waitForFinished(120000)) {
        run.kill();
        QFAIL("the run did not end");
    }
    const QString output = QString::fromLocal8Bit(run.readAll());
    QVERIFY2(output.contains(QStringLiteral("exit 0")), qPrintable(output));

    const QSettings settings(config.filePath(QStringLiteral("Halvane.conf")), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Brennick/Program")).toString(),
             QFileInfo(QStringLiteral(BRENNICK_PROGRAM)).absoluteFilePath());
    QCOMPARE(settings.value(QStringLiteral("Brennick/Load")).toString(), place(stored));
    QCOMPARE(settings.value(QStringLiteral("Brennick/Save")).toString(), place(stored));
}

QTEST_GUILESS_MAIN(EndToEndTest)

#include "e2e_test.moc"
