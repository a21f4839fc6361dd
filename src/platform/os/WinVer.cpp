/*
 * Turns a platform, major and minor number into a version name; clswinver reports fixed numbers
 * and passes them through that same mapping.
 */
#include "WinVer.h"

namespace vantor::os {

QString versionName(long Platformid, long MajorVer, long MinorVer)
{
    // The 95 family is told apart by its minor number only; the major is not looked at.
    if (Platformid == 1) {
        switch (MinorVer) {
        case 0: return QStringLiteral("Windows 95");
        case 10: return QStringLiteral("Windows 98");
        case 90: return QStringLiteral("Windows Millennium");
        default: return QString();
        }
    }
    if (Platformid == 2) {
        switch (MajorVer) {
        case 3: return QStringLiteral("Windows NT 3.51");
        case 4: return QStringLiteral("Windows NT 4.0");
        case 5: return MinorVer == 0 ? QStringLiteral("Windows 2000") : QStringLiteral("Windows XP");
        case 6:
            if (MinorVer == 0)
                return QStringLiteral("Windows Vista");
            if (MinorVer == 1)
                return QStringLiteral("Windows 7");
            // Any minor above 1 under major 6, such as 6.2 or 6.3, names Windows 8.
            return QStringLiteral("Windows 8");
        default: return QString();
        }
    }
    return QStringLiteral("Failed");
}

QString clswinver::GetVersion(long& Platformid, long& MajorVer, long& MinorVer) const
{
    // Not a Windows system: report a current one so that start-up keeps its
    // data outside the program folder.
    Platformid = 2;
    MajorVer = 10;
    MinorVer = 0;
    // Major 10 reaches the default case, so the returned name is empty and only the numbers carry
    // the answer to start-up.
    return versionName(Platformid, MajorVer, MinorVer);
}

}  // namespace vantor::os
