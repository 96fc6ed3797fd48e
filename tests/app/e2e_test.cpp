// The real program on a virtual X server: it starts with its window, and
// clicking Exit ends it with the folders and its own path stored.
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Started by xvfb-run with the program as $1. Finds the window by its title,
// clicks the middle of the Exit button (left 216, width 97, 16 pixels above
// the bottom of the 140-pixel client area, which lies under the menu bar) and
// waits for the program to end.
const char* const kScript = R"sh(
timeout 60 "$1" &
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
    void startsAndExitsStoringTheFolders();
};

void EndToEndTest::startsAndExitsStoringTheFolders() {
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        QSKIP(
            "xvfb-run is not installed (Debian package xvfb): no X server to start the program on");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed: cannot click the program's window");

    QTemporaryDir config;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("HOME"), home.path());

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(xvfbRun,
              {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
               QStringLiteral("bash"), QStringLiteral("-c"), QString::fromLatin1(kScript),
               QStringLiteral("bash"), QStringLiteral(BRENNICK_PROGRAM)});
    QVERIFY(run.waitForStarted());
    if (!run.waitForFinished(120000)) {
        run.kill();
        QFAIL("the run did not end");
    }
    const QString output = QString::fromLocal8Bit(run.readAll());
    QVERIFY2(output.contains(QStringLiteral("exit 0")), qPrintable(output));

    const QSettings stored(config.filePath(QStringLiteral("Halvane.conf")), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Brennick/Program")).toString(),
             QFileInfo(QStringLiteral(BRENNICK_PROGRAM)).absoluteFilePath());
    QCOMPARE(stored.value(QStringLiteral("Brennick/Load")).toString(), home.path());
    QCOMPARE(stored.value(QStringLiteral("Brennick/Save")).toString(), home.path());
}

QTEST_GUILESS_MAIN(EndToEndTest)

#include "e2e_test.moc"
