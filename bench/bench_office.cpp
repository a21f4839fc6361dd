// The merged pedigree saved as a PDF file through LibreOffice from the Word
// Merge window: the program's save (a job beside the window's thread, the
// window's longest freeze noted), the same conversion run on the window's
// thread as the program ran it before, the save stopped by Esc, and the
// plain twin: the merged document written and `soffice --convert-to pdf` run
// on it and waited for, with a private profile as the program keeps one.
// Then the template's open: an .odt template converted to .docx and read
// (a job of the window), against `soffice --convert-to docx` and the read.

#include "FreezeMeter.h"

#include "foundation/AppState.h"
#include "foundation/FmWordMerge.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/LibreOffice.h"
#include "platform/os/Folders.h"
#include "platform/ui/LongJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

using namespace vantor;

namespace {

QString pedigreeTemplate() { return QDir(QStringLiteral(VANTOR_BENCH_RESOURCE_DIR)).filePath(QStringLiteral("Pedigree.docx")); }

// Runs the window's event loop until `done` says so.
void runEventsUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(2);
    loop.exec();
}

// Esc pressed in `window` a second from now; `sinceEsc` starts with it.
void escInASecond(QWidget& window, QElapsedTimer& sinceEsc)
{
    QTimer::singleShot(1000, &window, [&window, &sinceEsc] {
        sinceEsc.start();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &esc);
    });
}

// soffice run the plain way on `input` with the profile `profile`, its
// `format` written into `outdir`, and waited for.
void plainSoffice(const QString& profile, const QString& format, const QString& outdir, const QString& input)
{
    QProcess soffice;
    soffice.setStandardInputFile(QProcess::nullDevice());
    soffice.start(office::LibreOffice::program(),
                  {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                   outdir, input});
    soffice.waitForFinished(-1);
}

// Each iteration runs `once` with the freeze meter on; `once` says whether
// it did its work, else the run is skipped with `failure`. The longest
// freeze of the window's thread goes to "freezeMs".
void measureFreezes(benchmark::State& state, const char* failure, const std::function<bool()>& once)
{
    bench::FreezeMeter freeze;
    qint64 longest = 0;
    for (auto _ : state) {
        freeze.start();
        const bool done = once();
        longest = std::max(longest, freeze.stop());
        if (!done)
            state.SkipWithError(failure);
    }
    state.counters["freezeMs"] = double(longest);
}

// Each iteration starts a job with `start`, presses Esc in `window` a second
// later and runs the events until `ended`; the longest time from the Esc to
// the job's return goes to "stopMs". A job that `completed` before the Esc
// skips the run.
void measureEscStops(benchmark::State& state, QWidget& window, const std::function<void()>& start,
                     const std::function<bool()>& ended, const std::function<bool()>& completed)
{
    qint64 longestStop = 0;
    for (auto _ : state) {
        QElapsedTimer sinceEsc;
        start();
        escInASecond(window, sinceEsc);
        runEventsUntil(ended);
        if (!sinceEsc.isValid() || completed())
            state.SkipWithError("the conversion ended before the Esc");
        else
            longestStop = std::max(longestStop, sinceEsc.elapsed());
    }
    state.counters["stopMs"] = double(longestStop);
}

// The shipped pedigree template opened and merged with a stud name, the
// save's type set to PDF, the merge window shown.
struct MergeSession {
    QTemporaryDir dir;
    FmWordMerge window;
    QString pdf = dir.filePath(QStringLiteral("Merged.pdf"));

    MergeSession()
    {
        os::setTempFolder(dir.filePath(QStringLiteral("tmp")));
        app().WordTemplate = pedigreeTemplate();
        FmWordMerge::Word_Function(QStringLiteral("Set"));
        FmWordMerge::Word_Function(QStringLiteral("Open"));
        FmWordMerge::Word_Function(QStringLiteral("Replace"), QStringLiteral("Header.StudName"),
                                   QStringLiteral("Greenacre Stud"));
        FmWordMerge::Build_Save_Filter();
        WordLayerState& s = wordLayer();
        s.SavePath = pdf;
        s.SaveFilterIndex = int(s.SaveFormats.indexOf(QStringLiteral("pdf")));
        s.Window = &window;
        window.show();
    }
    ~MergeSession()
    {
        FmWordMerge::Word_Function(QStringLiteral("Unset"));
        app().WordTemplate.clear();
        os::setTempFolder(QString());
    }
    bool ready() const { return wordLayer().WordDoc && wordLayer().SaveFilterIndex > 1; }
    bool saved() const
    {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
    }
    // Runs the window's event loop until its job has ended.
    void waitForJob()
    {
        runEventsUntil([this] { return !ui::jobRunningFor(&window); });
    }
};

// True, the run skipped with `why`, unless `ready`.
bool skipUnless(benchmark::State& state, bool ready, const char* why)
{
    if (!ready)
        state.SkipWithError(why);
    return !ready;
}

bool skipWithoutLibreOffice(benchmark::State& state)
{
    return skipUnless(state, office::LibreOffice::available(), "LibreOffice is not installed");
}

void BM_MergeToPdf(benchmark::State& state)
{
    if (skipWithoutLibreOffice(state))
        return;
    MergeSession merge;
    if (skipUnless(state, merge.ready(), "the template was not opened"))
        return;
    measureFreezes(state, "no PDF was written", [&merge] {
        QFile::remove(merge.pdf);
        FmWordMerge::Word_Function(QStringLiteral("Save"));
        merge.waitForJob();
        return merge.saved();
    });
}
BENCHMARK(BM_MergeToPdf)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// As the program converted before: on the window's thread, frozen throughout.
void BM_MergeToPdfOnWindowsThread(benchmark::State& state)
{
    if (skipWithoutLibreOffice(state))
        return;
    MergeSession merge;
    if (skipUnless(state, merge.ready(), "the template was not opened"))
        return;
    measureFreezes(state, "no PDF was written", [&merge] {
        QFile::remove(merge.pdf);
        const QString docx = merge.dir.filePath(QStringLiteral("merged.docx"));
        wordLayer().WordDoc->save(docx);
        office::LibreOffice::convert(docx, QStringLiteral("pdf"), merge.pdf);
        return merge.saved();
    });
}
BENCHMARK(BM_MergeToPdfOnWindowsThread)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Esc a second into the conversion: the time from Esc until the job has
// returned, LibreOffice ended with every process it started.
void BM_MergeToPdfStoppedByEsc(benchmark::State& state)
{
    if (skipWithoutLibreOffice(state))
        return;
    MergeSession merge;
    if (skipUnless(state, merge.ready(), "the template was not opened"))
        return;
    measureEscStops(
        state, merge.window,
        [&merge] {
            QFile::remove(merge.pdf);
            FmWordMerge::Word_Function(QStringLiteral("Save"));
        },
        [&merge] { return !ui::jobRunningFor(&merge.window); }, [&merge] { return merge.saved(); });
}
BENCHMARK(BM_MergeToPdfStoppedByEsc)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The twin: the merged document written, then soffice run on it the plain
// way and waited for.
void BM_MergeToPdfRaw(benchmark::State& state)
{
    if (skipWithoutLibreOffice(state))
        return;
    MergeSession merge;
    if (skipUnless(state, merge.ready(), "the template was not opened"))
        return;
    const QString profile = merge.dir.filePath(QStringLiteral("profile"));
    const QString out = merge.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    for (auto _ : state) {
        const QString docx = merge.dir.filePath(QStringLiteral("merged.docx"));
        wordLayer().WordDoc->save(docx);
        plainSoffice(profile, QStringLiteral("pdf"), out, docx);
        QFile f(QDir(out).filePath(QStringLiteral("merged.pdf")));
        if (!f.open(QIODevice::ReadOnly) || f.read(5) != "%PDF-")
            state.SkipWithError("no PDF was written");
    }
}
BENCHMARK(BM_MergeToPdfRaw)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shipped template as an .odt file in `dir` (a plain run of soffice).
QString odtTemplate(const QString& dir)
{
    plainSoffice(QDir(dir).filePath(QStringLiteral("odt-profile")), QStringLiteral("odt"), dir, pedigreeTemplate());
    const QString odt = QDir(dir).filePath(QStringLiteral("Pedigree.odt"));
    return QFileInfo::exists(odt) ? odt : QString();
}

// A session whose "Open" reads an .odt template as a job of a shown window.
struct TemplateSession {
    QTemporaryDir dir;
    QWidget window;
    QString odt = odtTemplate(dir.path());
    bool ended = false;
    bool opened = false;

    TemplateSession()
    {
        os::setTempFolder(dir.filePath(QStringLiteral("tmp")));
        app().WordTemplate = odt;
        window.show();
    }
    ~TemplateSession()
    {
        FmWordMerge::Word_Function(QStringLiteral("Unset"));
        app().WordTemplate.clear();
        os::setTempFolder(QString());
    }
    // "Set" and "Open"; returns once the job has started.
    void open()
    {
        ended = opened = false;
        FmWordMerge::Word_Function(QStringLiteral("Set"));
        wordLayer().OpenWait = {&window, {}, [this](bool done) {
                                    ended = true;
                                    opened = done;
                                }};
        FmWordMerge::Word_Function(QStringLiteral("Open"));
    }
    // Runs the window's event loop until the job's continuation has run.
    void waitForOpen()
    {
        runEventsUntil([this] { return ended; });
    }
};

void BM_MergeTemplateOpen(benchmark::State& state)
{
    if (skipWithoutLibreOffice(state))
        return;
    TemplateSession session;
    if (skipUnless(state, !session.odt.isEmpty(), "no .odt template could be made"))
        return;
    measureFreezes(state, "the template was not opened", [&session] {
        session.open();
        session.waitForOpen();
        return session.opened && wordLayer().WordDoc;
    });
}
BENCHMARK(BM_MergeTemplateOpen)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// As the program opened it before: converted and read on the window's
// thread, frozen throughout.
void BM_MergeTemplateOpenOnWindowsThread(benchmark::State& state)
{
    if (skipWithoutLibreOffice(state))
        return;
    TemplateSession session;
    if (skipUnless(state, !session.odt.isEmpty(), "no .odt template could be made"))
        return;
    measureFreezes(state, "the template was not opened", [&session] {
        QTemporaryDir work(session.dir.filePath(QStringLiteral("on-thread-XXXXXX")));
        const QString docx = work.filePath(QStringLiteral("template.docx"));
        office::LibreOffice::convert(session.odt, QStringLiteral("docx"), docx);
        office::DocxDocument doc;
        return doc.open(docx);
    });
}
BENCHMARK(BM_MergeTemplateOpenOnWindowsThread)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Esc a second into the template's conversion: the time from Esc until the
// job has returned, LibreOffice ended with every process it started.
void BM_MergeTemplateOpenStoppedByEsc(benchmark::State& state)
{
    if (skipWithoutLibreOffice(state))
        return;
    TemplateSession session;
    if (skipUnless(state, !session.odt.isEmpty(), "no .odt template could be made"))
        return;
    measureEscStops(
        state, session.window, [&session] { session.open(); }, [&session] { return session.ended; },
        [&session] { return session.opened; });
}
BENCHMARK(BM_MergeTemplateOpenStoppedByEsc)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The twin: `soffice --convert-to docx` run on the template the plain way and
// waited for, then the converted document read.
void BM_MergeTemplateOpenRaw(benchmark::State& state)
{
    if (skipWithoutLibreOffice(state))
        return;
    QTemporaryDir dir;
    const QString odt = odtTemplate(dir.path());
    if (odt.isEmpty()) {
        state.SkipWithError("no .odt template could be made");
        return;
    }
    const QString profile = dir.filePath(QStringLiteral("profile"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    for (auto _ : state) {
        plainSoffice(profile, QStringLiteral("docx"), out, odt);
        office::DocxDocument doc;
        if (!doc.open(QDir(out).filePath(QStringLiteral("Pedigree.docx"))))
            state.SkipWithError("the template was not converted");
    }
}
BENCHMARK(BM_MergeTemplateOpenRaw)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
