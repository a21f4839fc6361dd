#pragma once
// An X server of its own (Xvfb) for a program under test.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace vantor::test {

// An X server of its own for a program under test, on one of the displays
// :71 to :79 that is free; killed under the program by the test.
class XServer {
public:
    bool start()
    {
        for (int n = 71; n <= 79; ++n) {
            // The server names its display on its standard output once it
            // takes connections; it ends at once when the display is taken.
            server_.start("Xvfb", {QString(":%1").arg(n), "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                   "1280x1024x24"});
            if (!server_.waitForStarted(5000))
                return false;
            QByteArray said;
            while (!said.contains('\n') && server_.waitForReadyRead(20000))
                said += server_.readAllStandardOutput();
            if (said.trimmed() == QByteArray::number(n)) {
                number_ = n;
                return true;
            }
            server_.kill();
            server_.waitForFinished(5000);
        }
        return false;
    }
    void kill()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.kill();
        server_.waitForFinished(5000);
        // What a server killed outright leaves behind.
        QFile::remove(QString("/tmp/.X%1-lock").arg(number_));
        QFile::remove(QString("/tmp/.X11-unix/X%1").arg(number_));
    }
    ~XServer() { kill(); }
    QString display() const { return QString(":%1").arg(number_); }
    // Started, and named in `env` as the display of the program under test.
    bool startFor(QProcessEnvironment& env)
    {
        if (!start())
            return false;
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display());
        return true;
    }

private:
    QProcess server_;
    int number_ = 0;
};

}  // namespace vantor::test
