#pragma once
// Operating-system version as start-up asks for it: platform 1 is the old
// 95 family, 2 the NT family; start-up only needs to know whether the major
// version is 6 or above (data folder outside the program folder).

#include <QString>

namespace vantor::os {

// The name of a version; a pure table:
//   platform 1: minor 0 "Windows 95", 10 "Windows 98", 90 "Windows Millennium",
//               other minors an empty text;
//   platform 2: major 3 "Windows NT 3.51", 4 "Windows NT 4.0",
//               5.0 "Windows 2000", 5.other "Windows XP", 6.0 "Windows Vista",
//               6.1 "Windows 7", 6.other "Windows 8", other majors empty;
//   any other platform: "Failed".
QString versionName(long Platformid, long MajorVer, long MinorVer);

class clswinver {
public:
    // Sets the numbers and returns their name. This system always reports a
    // current one: platform 2, major 10, minor 0 (name: empty text).
    QString GetVersion(long& Platformid, long& MajorVer, long& MinorVer) const;
};

}  // namespace vantor::os
