#pragma once
// The possible-duplicate warning: shows the animals that share the new
// animal's name or first identifier, one at a time, and asks whether to go
// on creating the record. It closes only through "&Yes" or "&No"; Escape and
// the window manager's close are ignored, so the answer is always given.
//
// ClsDuplicate::InformDuplicate (DuplicateCheck.h) makes one for each check;
// CreateRecord shows it through the window launcher (name "FmDuplicate") and
// returns the answer. "Show Details" opens the animal summary "fmStockenq"
// through the launcher for the match on show.

#include "platform/db/Database.h"

#include <QDialog>
#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vantor {

class ClsResizer;

class FmDuplicate : public QDialog {
    Q_OBJECT
public:
    static constexpr int AnswerNone = 0;
    static constexpr int AnswerYes = 6;
    static constexpr int AnswerNo = 7;

    explicit FmDuplicate(QWidget* parent = nullptr);
    ~FmDuplicate() override;

    // "Another animal already exists with the same <subject>" for one match,
    // "<count> other animals already exist with the same <subject>" otherwise.
    static QString Message_Text(int matchCount, const QString& subject);

    // Takes the matches (a copy, moved to its first row) and the subject
    // text, shows the first match and the window modally, and returns the
    // answer: 6 Yes, 7 No, 0 when no button was pressed.
    int CreateRecord(const db::Snapshot& aRsMatch, const QString& arsearchtext);

    // Fills the window without showing it (CreateRecord's first steps).
    void Fill(const db::Snapshot& aRsMatch, const QString& arsearchtext);
    // Shows the current match.
    void Show_Match();

    int Answer() const { return answer_; }
    long MatchNumber() const { return matchNumber_; }
    const db::Snapshot& Matches() const { return matches_; }

    // Registers the window with the window launcher under "FmDuplicate".
    static void registerWindow();

    // ---- controls -----------------------------------------------------------
    QGroupBox* Frame1 = nullptr;
    QLabel* Picture1 = nullptr;
    QLabel* lblDupeText = nullptr;
    QFrame* Line1[3] = {nullptr, nullptr, nullptr};  // [0] and [2]; [1] is not used
    QPushButton* CmdPrevious = nullptr;
    QPushButton* CmdNext = nullptr;
    QPushButton* CmdEnquiry = nullptr;
    QLabel* Label1[2] = {nullptr, nullptr};
    QLabel* lblAName = nullptr;
    QLabel* lblid = nullptr;
    QLabel* lblAid = nullptr;
    QLabel* lblASex = nullptr;
    QLabel* lblsire = nullptr;
    QLabel* lblASire = nullptr;
    QLabel* lbldam = nullptr;
    QLabel* lblADam = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* CmdYesNo[2] = {nullptr, nullptr};
    ClsResizer* fResize = nullptr;

public slots:
    void CmdPrevious_Click();
    void CmdNext_Click();
    void CmdEnquiry_Click();
    void CmdYesNo_Click(int index);

    // Escape and the window manager's close end here: the window stays open
    // until "&Yes" or "&No" is pressed.
    void reject() override;

private:
    void Form_Load();

    db::Snapshot matches_;
    int answer_ = AnswerNone;
    long matchNumber_ = 0;
};

}  // namespace vantor
