#include "records/FmImages.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "platform/db/Database.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/OffThread.h"
#include "platform/ui/WindowLauncher.h"
#include "records/WindowKit.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace vantor::records {

namespace {

// The refused file on a line of its own under the message.
QString namedFile(const QString& path)
{
    return QStringLiteral("\n\n") + QDir::toNativeSeparators(path);
}

using form::px;
using form::twips;

constexpr int kDesignWidth = 8700;
constexpr int kDesignHeight = 6000;
const QString kTitle = QStringLiteral("Image List");

QWidget* bar(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(twips(0, 0, kDesignWidth, 615));
    return w;
}

}  // namespace

FmImages::FmImages(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("FmImages"));
    setWindowTitle(QStringLiteral("Images"));
    setFont(form::sansSerif(8.25));
    resize(px(kDesignWidth), px(kDesignHeight));
    closeBoxCloses(*this);

    pbcontrol = bar(this, "pbcontrol");
    cmdNew = form::barButton(pbcontrol, "cmdNew", "&New", nullptr, 60);
    CmdSelect = form::barButton(pbcontrol, "CmdSelect", "&Select", nullptr, 1335);
    cmdPrintAll = form::barButton(pbcontrol, "cmdPrintAll", "&Print All", nullptr, 2610);
    CmdFormCancel = form::barButton(pbcontrol, "CmdFormCancel", "&Back", nullptr, kDesignWidth - 1335);
    pbupdate = bar(this, "pbupdate");
    cmdUpdate = form::barButton(pbupdate, "cmdUpdate", "&Update", nullptr, 60);
    cmdDelete = form::barButton(pbupdate, "cmdDelete", "&Delete", nullptr, 1335);
    CmdPrint = form::barButton(pbupdate, "CmdPrint", "&Print", nullptr, 2610);
    cmdBack = form::barButton(pbupdate, "cmdBack", "&Back", nullptr, kDesignWidth - 1335);
    pbMaint = bar(this, "pbMaint");
    CmdOk = form::barButton(pbMaint, "CmdOk", "&Ok", nullptr, 60);
    CmdMaintCancel = form::barButton(pbMaint, "CmdMaintCancel", "&Cancel", nullptr, 1335);

    PicMain = new QWidget(this);
    PicMain->setObjectName(QStringLiteral("PicMain"));
    PicMain->setGeometry(twips(120, 660, 8400, 4260));
    for (int h = 0; h < 2; ++h) {
        Pcholder[h] = new QWidget(PicMain);
        Pcholder[h]->setObjectName(QStringLiteral("Pcholder(%1)").arg(h));
        Pcholder[h]->setGeometry(twips(60 + h * 4215, 60, 4095, 4155));
        Pcholder[h]->setFocusPolicy(Qt::StrongFocus);
        ShHl[h] = new QWidget(Pcholder[h]);
        ShHl[h]->setGeometry(0, 0, Pcholder[h]->width(), Pcholder[h]->height());
        ShHl[h]->setStyleSheet(QStringLiteral("border: 5px solid palette(highlight);"));
        lblcaption[h] = new QLabel(Pcholder[h]);
        lblcaption[h]->setAlignment(Qt::AlignCenter);
        lblcaption[h]->setFont(form::sansSerif(8.25, true));
        lblcaption[h]->setGeometry(twips(150, 120, 3795, 285));
        PicCentre[h] = new QWidget(Pcholder[h]);
        PicCentre[h]->setGeometry(twips(150, 435, 3795, 2295));
        imgpic[h] = new QLabel(PicCentre[h]);
        imgpic[h]->setFrameShape(QFrame::Box);
        imgpic[h]->setScaledContents(true);
        lblpath[h] = new QLabel(Pcholder[h]);
        lblpath[h]->setAlignment(Qt::AlignCenter);
        lblpath[h]->setGeometry(twips(150, 2760, 3795, 255));
        LblDefault[h] = new QLabel(QStringLiteral("Default Print Image"), Pcholder[h]);
        LblDefault[h]->setFont(form::sansSerif(8.25, true));
        LblDefault[h]->setAlignment(Qt::AlignCenter);
        LblDefault[h]->setGeometry(twips(150, 3015, 3795, 255));
        lblcomments[h] = new QPlainTextEdit(Pcholder[h]);
        lblcomments[h]->setReadOnly(true);
        lblcomments[h]->setStyleSheet(QStringLiteral("background: palette(button);"));
        lblcomments[h]->setGeometry(twips(150, 3285, 3795, 780));
        for (QWidget* w : std::initializer_list<QWidget*>{Pcholder[h], imgpic[h], lblcaption[h], lblcomments[h]->viewport(),
                                                          lblpath[h], PicCentre[h]})
            w->installEventFilter(this);
        ui::On_Enter(*Pcholder[h], [this, h] { Select_Image_Holder(h); });
        Pcholder[h]->hide();
    }
    HsView = new QScrollBar(Qt::Horizontal, this);
    HsView->setObjectName(QStringLiteral("HsView"));
    HsView->setGeometry(twips(120, 4980, 8400, 255));

    frImgDets = new QGroupBox(QStringLiteral("Image Details"), this);
    frImgDets->setObjectName(QStringLiteral("frImgDets"));
    frImgDets->setGeometry(twips(120, 660, 8400, 4575));
    // The details cover the gallery: painted solid, and the gallery under
    // them is put away while they show, so no thumbnail shows through and
    // no hidden holder takes the focus.
    frImgDets->setAutoFillBackground(true);
    frImgDets->installEventFilter(this);
    auto* l1 = new QLabel(QStringLiteral("Title"), frImgDets);
    l1->setGeometry(twips(120, 330, 1100, 285));
    TxtCaption = new QLineEdit(frImgDets);
    TxtCaption->setObjectName(QStringLiteral("TxtCaption"));
    TxtCaption->setGeometry(twips(1250, 300, 5500, 315));
    auto* l2 = new QLabel(QStringLiteral("Image Path"), frImgDets);
    l2->setGeometry(twips(120, 720, 1100, 285));
    TxtPath = new QLineEdit(frImgDets);
    TxtPath->setObjectName(QStringLiteral("TxtPath"));
    TxtPath->setGeometry(twips(1250, 690, 5500, 315));
    // Not when the details are put away (Ok, Cancel): the path is then no
    // longer the user's to mend. Ok runs the rule itself for a path it has
    // not seen.
    ui::On_Leave(*TxtPath, [this](const ui::FocusMove&) {
        if (TxtPath->isVisible())
            pathChecked_.Run_At_Leave(TxtPath->text().trimmed(), [this] {
                TxtPath_LostFocus();
                return true;
            });
    });
    CmdBrowse = new QPushButton(QStringLiteral("&Browse"), frImgDets);
    CmdBrowse->setObjectName(QStringLiteral("CmdBrowse"));
    CmdBrowse->setAutoDefault(false);
    CmdBrowse->setGeometry(twips(6850, 660, 1215, 375));
    ChkDefault = new QCheckBox(QStringLiteral("Default Image"), frImgDets);
    ChkDefault->setObjectName(QStringLiteral("ChkDefault"));
    ChkDefault->setGeometry(twips(1250, 1080, 2500, 285));
    pbSelCentre = new QWidget(frImgDets);
    pbSelCentre->setObjectName(QStringLiteral("pbSelCentre"));
    pbSelCentre->setGeometry(twips(60, 1410, 8235, 2415));
    Imgsel = new QLabel(pbSelCentre);
    Imgsel->setObjectName(QStringLiteral("Imgsel"));
    Imgsel->setFrameShape(QFrame::Box);
    Imgsel->setScaledContents(true);
    auto* l3 = new QLabel(QStringLiteral("Comments"), frImgDets);
    l3->setGeometry(twips(120, 3870, 1100, 285));
    TxtComments = new QPlainTextEdit(frImgDets);
    TxtComments->setObjectName(QStringLiteral("TxtComments"));
    TxtComments->setGeometry(twips(1250, 3840, 7000, 650));
    TxtComments->setTabChangesFocus(true);
    frImgDets->hide();

    connect(HsView, &QScrollBar::valueChanged, this, [this](int v) { Show_Image_Pair(v); });
    connect(cmdNew, &QPushButton::clicked, this, [this] { CmdNew_Click(); });
    connect(CmdSelect, &QPushButton::clicked, this, [this] { CmdSelect_Click(); });
    connect(cmdPrintAll, &QPushButton::clicked, this, [this] { guarded(this, [this] { cmdPrintAll_Click(); }); });
    connect(CmdFormCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { CmdUpdate_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdDelete_Click(); }); });
    connect(CmdPrint, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdPrint_Click(); }); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { CmdBack_Click(); });
    connect(CmdOk, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdOk_Click(); }); });
    connect(CmdMaintCancel, &QPushButton::clicked, this, [this] { CmdBack_Click(); });
    connect(CmdBrowse, &QPushButton::clicked, this, [this] { guarded(this, [this] { CmdBrowse_Click(); }); });

    guarded(this, [this] { Form_Load(); });
}

FmImages::~FmImages() = default;

void FmImages::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmImages"), QStringLiteral("Images"),
                            [](QWidget* p) { return new FmImages(p); });
}

void FmImages::Form_Load()
{
    ActivateButtons(true, false, false);
    list_.assign(1, ImageRec{});
    MStock::Init_Form_Resizer(*this, kDesignWidth, kDesignHeight);
    for (const ImageRow& r : imageRows(openDb(), app().CurrentStockNo))
        list_.push_back(ImageRec{r, {}, 0, {}});
}

void FmImages::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        Form_Activate();
    }
}

void FmImages::Form_Activate()
{
    Set_Image_Scroll();
}

bool FmImages::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (watched == frImgDets && (t == QEvent::Show || t == QEvent::Hide)) {
        PicMain->setVisible(t == QEvent::Hide);
        HsView->setVisible(t == QEvent::Hide);
    }
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
        for (int h = 0; h < 2; ++h) {
            if (watched == Pcholder[h] || watched == imgpic[h] || watched == lblcaption[h] ||
                watched == lblcomments[h]->viewport() || watched == lblpath[h] || watched == PicCentre[h]) {
                Select_Image_Holder(h);
                if (t == QEvent::MouseButtonDblClick)
                    CmdSelect_Click();
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FmImages::TxtPath_LostFocus()
{
    // A path whose file cannot be read is said, not refused: the focus goes
    // on where the user sent it and a press that left the box still acts, as
    // the path may be saved even so.
    TxtPath->setText(TxtPath->text().trimmed());
    if (!TxtPath->text().isEmpty() && !TxtPath->isReadOnly())
        Load_Chosen_Image(TxtPath->text());
}

void FmImages::ActivateButtons(bool gallery, bool update, bool maintenance)
{
    pbcontrol->setVisible(gallery);
    pbupdate->setVisible(update);
    pbMaint->setVisible(maintenance);
    if (gallery)
        ui::Set_Help_Context(*this, 220);
    else if (update)
        ui::Set_Help_Context(*this, 230);
    else if (maintenance)
        ui::Set_Help_Context(*this, 240);
}

void FmImages::Set_Image_Scroll()
{
    const int n = count();
    const bool any = n > 0;
    HsView->setEnabled(any);
    CmdSelect->setEnabled(any);
    cmdPrintAll->setEnabled(any);
    if (any) {
        HsView->setMinimum(1);
        HsView->setMaximum(n == 1 ? 1 : n - 1);
        HsView->setValue(1);
        HsView->setPageStep(2);
        HsView->setSingleStep(1);
    } else {
        HsView->setMinimum(0);
        HsView->setMaximum(0);
        HsView->setValue(0);
    }
}

int FmImages::holderPosition(int holder) const
{
    return Pcholder[holder]->isVisibleTo(PicMain) ? Pcholder[holder]->property("position").toInt() : 0;
}

QRect FmImages::holderImageGeometry(int holder) const
{
    return imgpic[holder]->geometry();
}

void FmImages::Show_Image_Pair(int start)
{
    ui::BusyGuard busy(this);
    for (int h = 0; h < 2; ++h) {
        lblcaption[h]->clear();
        lblcomments[h]->clear();
        lblpath[h]->clear();
        LblDefault[h]->hide();
        imgpic[h]->clear();
        Pcholder[h]->hide();
        Pcholder[h]->setProperty("position", 0);
        ShHl[h]->hide();
    }
    const int n = count();
    if (n == 0) {
        ActivateButtons(true, false, false);
        cmdNew->setFocus();
        return;
    }
    galleryStart_ = start;
    for (int h = 0; h < 2 && start + h <= n; ++h) {
        ImageRec& rec = list_[std::size_t(start + h)];
        lblcaption[h]->setText(rec.row.caption);
        lblcomments[h]->setPlainText(rec.row.comments);
        lblpath[h]->setText(rec.row.path);
        LblDefault[h]->setVisible(rec.row.isDefault);
        Load_Image_To_Fit(imgpic[h], PicCentre[h], rec);
        Pcholder[h]->setProperty("position", start + h);
        Pcholder[h]->show();
    }
    ShHl[0]->show();
    busy.release();
    Select_Image_Holder(0);
}

void FmImages::Select_Image_Holder(int holder)
{
    if (holder == 1 && !Pcholder[1]->isVisibleTo(PicMain))
        holder = 0;
    if (holder == 0 && !Pcholder[0]->isVisibleTo(PicMain))
        return;
    ShHl[holder]->show();
    ShHl[1 - holder]->hide();
    selectedImage_ = Pcholder[holder]->property("position").toInt();
}

QSize FmImages::decodeSize() const
{
    // One picture serves the gallery and the details panel, and the window
    // may be enlarged: the larger of the two areas three times over, in the
    // screen's own pixels. A camera's photograph is decoded at that size,
    // not at its own.
    const QSize area = PicCentre[0]->size().expandedTo(pbSelCentre->size()).expandedTo(QSize(1, 1));
    return area * (3 * devicePixelRatioF());
}

int FmImages::Load_Image_To_Fit(QLabel* img, QWidget* area, ImageRec& rec)
{
    int result = 0;
    if (rec.loadState == 0) {
        // Read on a worker (a scan takes a second or more to decode, even at
        // the size shown): the window stays painted, and what is typed
        // meanwhile waits for the picture.
        ui::BusyGuard busy(nullptr);
        LoadedImage loaded;
        const QString path = rec.row.path;
        const QSize size = decodeSize();
        ui::RunOffThread([&loaded, &path, size] { loaded = loadImage(path, size); }, {}, 100, true);
        if (loaded.state == ImageLoad::Loaded) {
            rec.picture = loaded.image;
            rec.natural = loaded.natural;
            rec.loadState = 1;
        } else {
            rec.loadState = 2;
            result = int(loaded.state);
        }
    }
    QImage shown = rec.loadState == 1 ? rec.picture : notFoundImage();
    const QSize natural = rec.loadState == 1 ? rec.natural : shown.size();
    const QSize fitted = fitInside(natural, area->size());
    img->setPixmap(QPixmap::fromImage(shown));
    img->setGeometry((area->width() - fitted.width()) / 2, (area->height() - fitted.height()) / 2, fitted.width(),
                     fitted.height());
    img->show();
    return result;
}

void FmImages::Show_Image_Details(int position)
{
    frImgDets->raise();
    if (position > 0) {
        ImageRec& rec = list_[std::size_t(position)];
        Lock_Image_Details(true);
        TxtCaption->setText(rec.row.caption);
        TxtComments->setPlainText(rec.row.comments);
        TxtPath->setText(rec.row.path);
        pathChecked_.Mark(rec.row.path.trimmed());
        ChkDefault->setChecked(rec.row.isDefault);
        Load_Image_To_Fit(Imgsel, pbSelCentre, rec);
    } else {
        Lock_Image_Details(false);
        TxtCaption->clear();
        TxtComments->clear();
        TxtPath->clear();
        pathChecked_.Forget();
        Imgsel->clear();
        Imgsel->hide();
        ChkDefault->setChecked(false);
    }
    frImgDets->show();
    ActivateButtons(false, true, false);
}

void FmImages::Lock_Image_Details(bool locked)
{
    TxtCaption->setReadOnly(locked);
    TxtPath->setReadOnly(locked);
    TxtComments->setReadOnly(locked);
    ChkDefault->setEnabled(!locked);
    CmdBrowse->setEnabled(!locked);
}

int FmImages::Load_Chosen_Image(const QString& path)
{
    preview_ = ImageRec{};
    preview_.row.path = path;
    const int result = Load_Image_To_Fit(Imgsel, pbSelCentre, preview_);
    if (result == 0)
        TxtPath->setText(path);
    else if (result == int(ImageLoad::Missing))
        ui::MsgBox(QStringLiteral("Image Does not Exist") + namedFile(path), ui::vbExclamation, kTitle);
    else if (result == int(ImageLoad::InvalidFormat))
        ui::MsgBox(QStringLiteral("Invalid Image Format") + namedFile(path), ui::vbExclamation, kTitle);
    return result;
}

void FmImages::CmdSelect_Click()
{
    detailImage_ = selectedImage_;
    if (detailImage_ > 0)
        Show_Image_Details(detailImage_);
}

void FmImages::CmdNew_Click()
{
    Show_Image_Details(0);
    ActivateButtons(false, false, true);
    saveMode_ = 0;
    detailImage_ = 0;
    TxtCaption->setFocus();
}

void FmImages::CmdUpdate_Click()
{
    Lock_Image_Details(false);
    ActivateButtons(false, false, true);
    saveMode_ = 1;
    TxtCaption->setFocus();
}

void FmImages::CmdOk_Click()
{
    TxtCaption->setText(TxtCaption->text().trimmed());
    if (TxtCaption->text().isEmpty()) {
        ui::MsgBox(QStringLiteral("A Title must be given"), ui::vbInformation, kTitle);
        TxtCaption->setFocus();
        return;
    }
    TxtPath->setText(TxtPath->text().trimmed());
    if (TxtPath->text().isEmpty()) {
        ui::MsgBox(QStringLiteral("An Image Path must be given"), ui::vbInformation, kTitle);
        TxtPath->setFocus();
        return;
    }
    // A path typed and not yet looked at is said to be missing, and saved
    // even so.
    pathChecked_.Run_At_Save(TxtPath->text(), [this] {
        TxtPath_LostFocus();
        return true;
    });
    bool makeDefault = ChkDefault->isChecked();
    std::vector<long> undefault;
    std::vector<int> undefaultPositions;
    if (makeDefault) {
        for (int i = 1; i <= count(); ++i) {
            if (!list_[std::size_t(i)].row.isDefault || i == detailImage_)
                continue;
            if (ui::MsgBox(QStringLiteral("Another Image is currently Default\r\nMake this one Default instead?"),
                           ui::vbYesNo, kTitle) == ui::vbYes) {
                undefault.push_back(list_[std::size_t(i)].row.imageno);
                undefaultPositions.push_back(i);
            } else {
                makeDefault = false;
            }
        }
    }
    ImageRow row;
    row.number = app().CurrentStockNo;
    row.imageno = saveMode_ == 1 ? list_[std::size_t(detailImage_)].row.imageno : 0;
    row.caption = TxtCaption->text();
    row.comments = TxtComments->toPlainText();
    row.path = TxtPath->text();
    row.isDefault = makeDefault;
    if (saveMode_ == 1 && detailImage_ <= 0) {
        ui::MsgBox(QStringLiteral("Image Details Lost - Arghh"), ui::vbExclamation, kTitle);
        return;
    }
    WriteStatus saved = WriteStatus::NotFound;
    try {
        saved = saveImage(openDb(), row, undefault);
    } catch (const db::DbError& e) {
        // Nothing was saved (one transaction): the details stay as typed.
        ui::MsgBox(QStringLiteral("The image details could not be saved: ") + e.message(), ui::vbExclamation, kTitle);
        return;
    }
    if (saved == WriteStatus::NotFound) {
        ui::MsgBox(QStringLiteral("Image Details Lost - Arghh"), ui::vbExclamation, kTitle);
        return;
    }
    for (int i : undefaultPositions)
        list_[std::size_t(i)].row.isDefault = false;
    if (saveMode_ == 0) {
        list_.push_back(ImageRec{});
        detailImage_ = count();
    }
    list_[std::size_t(detailImage_)] = ImageRec{row, {}, 0, {}};
    rereadControl(vantor::data().dbImages);
    Set_Image_Scroll();
    Show_Image_Pair(galleryStart_ > 0 ? galleryStart_ : 1);
    ActivateButtons(true, false, false);
    frImgDets->hide();
}

void FmImages::CmdDelete_Click()
{
    if (ui::MsgBox(QStringLiteral("Delete this Entry?"), ui::vbYesNo, kTitle) != ui::vbYes)
        return;
    if (detailImage_ <= 0 ||
        deleteImage(openDb(), app().CurrentStockNo, list_[std::size_t(detailImage_)].row.imageno) == WriteStatus::NotFound) {
        ui::MsgBox(QStringLiteral("Image Details Lost - Arghh"), ui::vbExclamation, kTitle);
        return;
    }
    list_.erase(list_.begin() + detailImage_);
    rereadControl(vantor::data().dbImages);
    frImgDets->hide();
    ActivateButtons(true, false, false);
    Set_Image_Scroll();
    Show_Image_Pair(std::max(1, detailImage_ - 1));
    ui::DoEvents();
}

void FmImages::CmdPrint_Click()
{
    if (selectedImage_ <= 0 || selectedImage_ > count())
        return;
    ui::BusyGuard busy(this);
    Print_Image_Page(print::printer(), list_[std::size_t(selectedImage_)].row);
}

void FmImages::cmdPrintAll_Click()
{
    if (count() == 0)
        return;
    std::vector<ImageRow> rows;
    for (int i = 1; i <= count(); ++i)
        rows.push_back(list_[std::size_t(i)].row);
    // Drawn beside the window, each picture decoded at its cell's size; the
    // title shows how far, Esc or the window's close stops it.
    Print_All_Images(print::printer(), rows, {this, {}, {}});
}

void FmImages::CmdBrowse_Click()
{
    const QString folder = MStock::Get_Image_Folder();
    QDir().mkpath(folder);  // a folder that cannot be made leaves the dialog at its default place
    ui::FileDialogRequest req;
    req.title = QStringLiteral("Find Image");
    req.initialDir = folder;
    req.filters = {QStringLiteral("Images (*.jpg *.jpeg *.png *.gif *.bmp)")};
    req.fileMustExist = true;
    req.parent = this;
    const std::optional<ui::FileDialogResult> chosen = ui::DialogService::instance().openFile(req);
    if (!chosen || chosen->files.isEmpty())
        return;
    Load_Chosen_Image(chosen->files.first());
    pathChecked_.Mark(TxtPath->text().trimmed());
}

void FmImages::CmdBack_Click()
{
    Show_Image_Pair(galleryStart_);
    // The gallery's buttons first, so the focus moves on to them.
    ActivateButtons(true, false, false);
    frImgDets->hide();
}

void FmImages::reject()
{
    // The details have no cancel button: Escape there keeps what is typed.
    if (!frImgDets->isVisibleTo(this))
        QDialog::reject();
}

}  // namespace vantor::records
