#pragma once
// The system information in a window of its own: one "label: value" line
// per fact, read-only, to be selected and copied (or copied whole with
// "Copy").

#include "admin/SystemInfo.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vantor::admin {

class SystemInfoWindow : public QDialog {
    Q_OBJECT
public:
    explicit SystemInfoWindow(const QList<SystemFact>& facts, QWidget* parent = nullptr);

    QPlainTextEdit* txtInfo = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdOK = nullptr;

public slots:
    // Puts the whole text on the clipboard.
    void copyAll();
};

}  // namespace vantor::admin
