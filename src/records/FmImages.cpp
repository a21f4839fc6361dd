#include "records/FmImages.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "platform/db/Database.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/DialogService.h"
#include "platform/print/PictureFile.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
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

#include <algorithm>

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

// Whether the file at `path` is a picture the window can show, from its
// header alone (a PNG's size and kind are read, nothing decoded): 0, or the
// failure code of loadImage.
int pictureReadable(const QString& path)
{
    switch (print::readPictureSize(path).error) {
    case print::PictureError::None:
        return 0;
    case print::PictureError::Missing:
        return int(ImageLoad::Missing);
    case print::PictureError::InvalidFormat:
        return int(ImageLoad::InvalidFormat);
    case print::PictureError::Failed:
        break;
    }
    return int(ImageLoad::Failed);
}

const QString kLoading = QStringLiteral("Loading picture...");

}  // namespace

// A picture decoded beside the window, for whichever places show its path.
struct FmImages::Decode {
    QString path;
    std::shared_ptr<LoadedImage> result = std::make_shared<LoadedImage>();
    std::unique_ptr<ui::BackgroundJob> job;
};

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
        imgpic[h]->setAlignment(Qt::AlignCenter);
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
    Imgsel->setAlignment(Qt::AlignCenter);
    auto* l3 = new QLabel(QStringLiteral("Comments"), frImgDets);
    l3->setGeometry(twips(120, 3870, 1100, 285));
    TxtComments = new QPlainTextEdit(frImgDets);
    TxtComments->setObjectName(QStringLiteral("TxtComments"));
    TxtComments->setGeometry(twips(1250, 3840, 7000, 650));
    TxtComments->setTabChangesFocus(true);
    // Enter in the comments starts a new line; anywhere else in the
    // details it presses Ok.
    ui::On_Enter(*TxtComments, [this] { CmdOk->setDefault(false); });
    ui::On_Leave(*TxtComments, [this](const ui::FocusMove&) { CmdOk->setDefault(pbMaint->isVisibleTo(this)); });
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
    // The strip wanted shown before the others go, so the focus of a button
    // put away can move on to a shown one.
    const std::pair<QWidget*, bool> strips[] = {{pbcontrol, gallery}, {pbupdate, update}, {pbMaint, maintenance}};
    for (const auto& [strip, shown] : strips)
        if (shown)
            strip->show();
    for (const auto& [strip, shown] : strips)
        if (!shown)
            strip->hide();
    // While the details are open for entry, Enter presses Ok.
    CmdOk->setDefault(maintenance && !TxtComments->hasFocus());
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
        // With the details open, putting them away (showGallery) does this.
        if (!frImgDets->isVisibleTo(this)) {
            ActivateButtons(true, false, false);
            cmdNew->setFocus();
        }
        dropUnwanted();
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
    Select_Image_Holder(0);
    dropUnwanted();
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

void FmImages::Load_Image_To_Fit(QLabel* img, QWidget* area, ImageRec& rec)
{
    if (rec.loadState == 0) {
        // Decoded beside the window (a scan takes seconds, even at the size
        // shown): the window goes on taking input, and the box says the
        // picture is on its way until decoded() shows it.
        decode(rec.row.path);
        img->clear();
        img->setText(kLoading);
        img->setGeometry(0, 0, area->width(), area->height());
        img->show();
        return;
    }
    QImage shown = rec.loadState == 1 ? rec.picture : notFoundImage();
    const QSize natural = rec.loadState == 1 ? rec.natural : shown.size();
    const QSize fitted = fitInside(natural, area->size());
    img->setPixmap(QPixmap::fromImage(shown));
    img->setGeometry((area->width() - fitted.width()) / 2, (area->height() - fitted.height()) / 2, fitted.width(),
                     fitted.height());
    img->show();
}

FmImages::ImageRec* FmImages::shownRec(int place)
{
    if (place < 2) {
        const int position = holderPosition(place);
        return position > 0 && position <= count() ? &list_[std::size_t(position)] : nullptr;
    }
    if (!frImgDets->isVisibleTo(this) || detailShown_ < 0)
        return nullptr;
    if (detailShown_ == 0)
        return &preview_;
    return detailShown_ <= count() ? &list_[std::size_t(detailShown_)] : nullptr;
}

void FmImages::decode(const QString& path)
{
    for (const auto& d : decodes_)
        if (d->path == path)
            return;  // already on its way
    auto d = std::make_unique<Decode>();
    d->path = path;
    Decode* raw = d.get();
    d->job = std::make_unique<ui::BackgroundJob>(
        [result = d->result, path, size = decodeSize()](ui::JobControl& job) {
            *result = loadImage(path, size, &job.stopFlag());
        },
        this, [this, raw](ui::JobOutcome outcome, const QString&) {
            guarded(this, [&] { decoded(raw, outcome == ui::JobOutcome::Finished); });
        });
    decodes_.push_back(std::move(d));
}

void FmImages::decoded(Decode* decode, bool finished)
{
    const auto at = std::find_if(decodes_.begin(), decodes_.end(), [decode](const auto& d) { return d.get() == decode; });
    if (at == decodes_.end())
        return;  // dropped meanwhile
    const std::unique_ptr<Decode> done = std::move(*at);
    decodes_.erase(at);
    const LoadedImage& loaded = *done->result;
    // Every picture of that path not yet read takes it: a picture just
    // saved shows in the gallery what its details were decoding.
    auto take = [&](ImageRec& rec) {
        if (rec.loadState != 0 || rec.row.path != done->path)
            return;
        if (finished && loaded.state == ImageLoad::Loaded) {
            rec.picture = loaded.image;
            rec.natural = loaded.natural;
            rec.loadState = 1;
        } else {
            rec.loadState = 2;
        }
    };
    for (int i = 1; i <= count(); ++i)
        take(list_[std::size_t(i)]);
    take(preview_);
    for (int place = 0; place < 3; ++place) {
        ImageRec* rec = shownRec(place);
        if (rec && rec->row.path == done->path)
            Load_Image_To_Fit(place < 2 ? imgpic[std::size_t(place)] : Imgsel,
                              place < 2 ? PicCentre[std::size_t(place)] : pbSelCentre, *rec);
    }
}

void FmImages::dropUnwanted()
{
    const bool details = frImgDets->isVisibleTo(this);
    auto wanted = [&](const QString& path) {
        for (int place = details ? 2 : 0; place < (details ? 3 : 2); ++place) {
            const ImageRec* rec = shownRec(place);
            if (rec && rec->loadState == 0 && rec->row.path == path)
                return true;
        }
        return false;
    };
    // Destroying a decode stops it and waits for that, a moment.
    std::erase_if(decodes_, [&](const auto& d) { return !wanted(d->path); });
}

void FmImages::done(int result)
{
    decodes_.clear();
    QDialog::done(result);
}

void FmImages::showGallery()
{
    // The details go first (a box of theirs is then not left for another
    // box, and runs no rule), then the keyboard moves from a button of
    // theirs to New, then their buttons go: it lands on a shown control.
    pbcontrol->show();
    frImgDets->hide();
    QWidget* focus = focusWidget();
    if (!focus || !focus->isVisible() || pbupdate->isAncestorOf(focus) || pbMaint->isAncestorOf(focus))
        cmdNew->setFocus(Qt::OtherFocusReason);
    ActivateButtons(true, false, false);
    detailShown_ = -1;
    // A gallery picture whose decoding was dropped while the details
    // covered it is decoded again, its frame saying so meanwhile.
    for (int holder = 0; holder < 2; ++holder)
        if (ImageRec* rec = shownRec(holder); rec && rec->loadState == 0)
            Load_Image_To_Fit(imgpic[std::size_t(holder)], PicCentre[std::size_t(holder)], *rec);
    dropUnwanted();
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
        detailShown_ = position;
        Load_Image_To_Fit(Imgsel, pbSelCentre, rec);
    } else {
        Lock_Image_Details(false);
        TxtCaption->clear();
        TxtComments->clear();
        TxtPath->clear();
        pathChecked_.Forget();
        detailShown_ = -1;
        Imgsel->clear();
        Imgsel->hide();
        ChkDefault->setChecked(false);
    }
    frImgDets->show();
    ActivateButtons(false, true, false);
    dropUnwanted();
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
    // Said at once from the file's header; the picture itself shows once
    // decoded (one damaged past its header shows as not found then).
    const int result = pictureReadable(path);
    preview_ = ImageRec{};
    preview_.row.path = path;
    if (result != 0)
        preview_.loadState = 2;
    detailShown_ = 0;
    Load_Image_To_Fit(Imgsel, pbSelCentre, preview_);
    dropUnwanted();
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
    // The picture the details show (or are decoding) goes with the row.
    ImageRec kept{row, {}, 0, {}};
    if (const ImageRec* shown = shownRec(2); shown && shown->row.path == row.path) {
        kept.picture = shown->picture;
        kept.natural = shown->natural;
        kept.loadState = shown->loadState;
    }
    if (saveMode_ == 0) {
        list_.push_back(ImageRec{});
        detailImage_ = count();
    }
    list_[std::size_t(detailImage_)] = kept;
    rereadControl(vantor::data().dbImages);
    Set_Image_Scroll();
    Show_Image_Pair(galleryStart_ > 0 ? galleryStart_ : 1);
    showGallery();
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
    showGallery();
    Set_Image_Scroll();
    Show_Image_Pair(std::max(1, detailImage_ - 1));
}

void FmImages::CmdPrint_Click()
{
    if (selectedImage_ <= 0 || selectedImage_ > count())
        return;
    // Drawn beside the window, the picture decoded at its printed size; the
    // title shows how far, Esc or the window's close stops it.
    Print_Image_Page(print::printer(), list_[std::size_t(selectedImage_)].row, {this, {}, {}});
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
    // The chosen file, shown, is the path the rule has looked at; one that
    // cannot be shown leaves the box as it was, which no rule may have seen.
    if (Load_Chosen_Image(chosen->files.first()) == 0)
        pathChecked_.Mark(TxtPath->text().trimmed());
}

void FmImages::CmdBack_Click()
{
    Show_Image_Pair(galleryStart_);
    showGallery();
}

void FmImages::reject()
{
    // The details have no cancel button: Escape there keeps what is typed.
    if (!frImgDets->isVisibleTo(this))
        QDialog::reject();
}

}  // namespace vantor::records
