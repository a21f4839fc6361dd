#pragma once
// An error raised the way the program's own code raises one: a number, a
// description and the source that raised it. Callers that trapped such an
// error by number catch VbError and read `number`.

#include <QString>
#include <stdexcept>

namespace vantor {

class VbError : public std::runtime_error {
public:
    VbError(int number, const QString& description, const QString& source = {});

    int number;
    QString description;
    QString source;
};

}  // namespace vantor
