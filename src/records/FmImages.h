#pragma once
// "Images": the pictures of the animal in CurrentStockNo, two at a time in
// a gallery with a scroll bar, a details panel to add, amend, delete and
// mark the default picture, and printing of one picture or of all.
// Picture files are never copied, moved or deleted; only paths are kept.

#include "platform/ui/CheckedText.h"
#include "platform/ui/HelpService.h"
#include "records/ImagePrint.h"
#include "records/RecordBooks.h"

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace vantor::records {

class FmImages : public QDialog {
    Q_OBJECT
public:
    explicit FmImages(QWidget* parent = nullptr);
    ~FmImages() override;

    static void registerWindow();  // "FmImages"

    // One picture in memory; position 0 of the list is never used.
    struct ImageRec {
        ImageRow row;
        QImage picture;     // decoded at the size the window shows (decodeSize)
        int loadState = 0;  // 0 not loaded, 1 loaded, 2 failed
        QSize natural;      // the file's pixels at 96 dots per inch
    };

    void Form_Load();
    void Form_Activate();
    void Set_Image_Scroll();
    void Show_Image_Pair(int start);
    void Select_Image_Holder(int holder);
    void Show_Image_Details(int position);
    void Lock_Image_Details(bool locked);
    // The failure code of Load_Image_To_Fit (0 when loaded).
    int Load_Chosen_Image(const QString& path);
    // The path box left: its picture shown, or the refused path named once.
    void TxtPath_LostFocus();
    void CmdSelect_Click();
    void CmdNew_Click();
    void CmdUpdate_Click();
    void CmdOk_Click();
    void CmdDelete_Click();
    void CmdPrint_Click();
    void cmdPrintAll_Click();
    void CmdBrowse_Click();
    void CmdBack_Click();
    void reject() override;
    // Closing the window stops the pictures still being decoded for it.
    void done(int result) override;

    // Whether pictures are being decoded for the window (beside it: the
    // window goes on taking input, and each picture shows when it is ready).
    bool decoding() const { return !decodes_.empty(); }

    int count() const { return int(list_.size()) - 1; }
    const ImageRec& entry(int position) const { return list_.at(std::size_t(position)); }
    int galleryStart() const { return galleryStart_; }
    int selectedImage() const { return selectedImage_; }
    int detailImage() const { return detailImage_; }
    int helpContext() const { return ui::Help_Context(*this); }
    // The list position a gallery holder shows (0: hidden).
    int holderPosition(int holder) const;
    QRect holderImageGeometry(int holder) const;

    // ---- controls ------------------------------------------------------
    QWidget *pbcontrol = nullptr, *pbupdate = nullptr, *pbMaint = nullptr;
    QPushButton *cmdNew = nullptr, *CmdSelect = nullptr, *cmdPrintAll = nullptr, *CmdFormCancel = nullptr;
    QPushButton *cmdUpdate = nullptr, *cmdDelete = nullptr, *CmdPrint = nullptr, *cmdBack = nullptr;
    QPushButton *CmdOk = nullptr, *CmdMaintCancel = nullptr;
    QWidget* PicMain = nullptr;
    std::array<QWidget*, 2> Pcholder{};
    std::array<QLabel*, 2> lblcaption{}, lblpath{}, LblDefault{}, imgpic{};
    std::array<QWidget*, 2> PicCentre{};
    std::array<QPlainTextEdit*, 2> lblcomments{};
    std::array<QWidget*, 2> ShHl{};
    QScrollBar* HsView = nullptr;
    QGroupBox* frImgDets = nullptr;
    QLineEdit *TxtCaption = nullptr, *TxtPath = nullptr;
    QPushButton* CmdBrowse = nullptr;
    QCheckBox* ChkDefault = nullptr;
    QWidget* pbSelCentre = nullptr;
    QLabel* Imgsel = nullptr;
    QPlainTextEdit* TxtComments = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Decode;

    void ActivateButtons(bool gallery, bool update, bool maintenance);
    // Shows `rec` in `img`, fitted into `area`; a picture not yet read is
    // decoded beside the window, the box saying so until it is ready.
    void Load_Image_To_Fit(QLabel* img, QWidget* area, ImageRec& rec);
    // The pixels a picture is decoded at for this window.
    QSize decodeSize() const;
    // The gallery again, the details put away; the keyboard on New when it
    // was on a button put away.
    void showGallery();
    // The picture a place shows: the gallery's holders 0 and 1, the
    // details' box 2; null when it shows none.
    ImageRec* shownRec(int place);
    void decode(const QString& path);
    void decoded(Decode* decode, bool finished);
    // Stops and drops the decodes of pictures no shown place wants.
    void dropUnwanted();

    std::vector<ImageRec> list_;
    ImageRec preview_;
    int galleryStart_ = 0;
    int selectedImage_ = 0;
    int detailImage_ = 0;
    int saveMode_ = 0;
    bool activated_ = false;
    int detailShown_ = -1;  // what the details' picture is: -1 none, 0 the chosen path (preview_), else a position
    ui::CheckedText pathChecked_;  // the path the path box's rule last spoke about
    std::vector<std::unique_ptr<Decode>> decodes_;
};

}  // namespace vantor::records
