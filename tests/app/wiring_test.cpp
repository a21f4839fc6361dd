// The wiring point: after it ran, every window the program launches by name
// is registered, or still to be built; a misspelt name cannot pass as "not
// available in this version".

#include "app/Wiring.h"
#include "platform/ui/WindowLauncher.h"
#include "support/fixtures.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The names passed to the window launcher in the program's sources:
//   ui::ShowModal(QStringLiteral("FmX"), parent)   (not the form that shows
//                                                   a window the caller made:
//                                                   ShowModal("FmX", window))
//   Show_For_Current_Animal(QStringLiteral("FmX"), ...)
//   {QStringLiteral("CmdX"), QStringLiteral("FmX")}   (button -> window tables)
//   inline constexpr const char* FmX = "FmX";          (MainMenu's Windows)
QSet<QString> launchedNames()
{
    const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral(R"re(ShowModal\(\s*QStringLiteral\("(\w+)"\)\s*,(?!\s*(\*|window\b)))re")),
        QRegularExpression(QStringLiteral(R"re(Show_For_Current_Animal\(\s*QStringLiteral\("(\w+)"\))re")),
        QRegularExpression(QStringLiteral(R"re(\{\s*QStringLiteral\("Cmd\w+"\)\s*,\s*QStringLiteral\("(\w+)"\)\s*\})re")),
        QRegularExpression(QStringLiteral(R"re(inline\s+constexpr\s+const\s+char\s*\*\s*\w+\s*=\s*"([Ff]m\w+)")re")),
    };
    QSet<QString> names;
    QDirIterator it(QStringLiteral(VANTOR_SOURCE_DIR "/src"), {"*.h", "*.cpp"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = QString::fromUtf8(vantor::test::fileBytes(it.next()));
        for (const QRegularExpression& p : patterns)
            for (auto m = p.globalMatch(text); m.hasNext();)
                names.insert(m.next().captured(1));
    }
    return names;
}

TEST(Wiring, EveryLaunchedWindowIsRegisteredOrStillToBuild)
{
    vantor::app::wireProgram();
    const QStringList toBuild = vantor::app::windowsStillToBuild();
    const QSet<QString> names = launchedNames();
    // The scan finds the windows of every kind of launch site.
    for (const char* known : {"FmOptions", "fmStockenq", "FmAwards", "FmGenetics", "FmQuickSrch"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(known))) << known;
    EXPECT_FALSE(names.contains(QStringLiteral("FmSelDatabase")));  // shown from an instance, not by name

    for (const QString& name : names)
        EXPECT_TRUE(vantor::ui::WindowRegistry::has(name) || toBuild.contains(name))
            << name.toStdString() << " is launched but neither registered nor still to build";
    for (const QString& name : toBuild) {
        EXPECT_FALSE(vantor::ui::WindowRegistry::has(name))
            << name.toStdString() << " is registered: take it off windowsStillToBuild()";
        EXPECT_TRUE(names.contains(name)) << name.toStdString() << " is launched nowhere";
    }
}

}  // namespace
