#pragma once
// The splash window: shown without blocking while the main window loads,
// closed at the end of the first database open, by any click or key on it,
// or when the main menu is first left.

#include <QFrame>
#include <QString>

class QLabel;

namespace vantor::shell {

class fmSplash : public QFrame {
    Q_OBJECT
public:
    explicit fmSplash(QWidget* parent = nullptr);

    // "Version " & major & "." & minor & "." & revision of the program.
    static QString Version_Text(const QString& applicationVersion);
    // The maker's notice.
    static QString Notice_Text();

    int HelpContextID() const { return 10; }

    QLabel* imgLogo = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblPlatform = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblWarning = nullptr;

public slots:
    // Every click and key on the window ends up here: the splash closes at once.
    void Unload_Splash();

signals:
    void unloaded();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Load();
    bool unloaded_ = false;
};

}  // namespace vantor::shell
