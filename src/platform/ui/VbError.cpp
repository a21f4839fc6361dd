/*
 * Builds the error's what() text as "number: description" and keeps all three parts as fields.
 */
#include "platform/ui/VbError.h"

namespace vantor {

VbError::VbError(int n, const QString& d, const QString& s)
    : std::runtime_error(QStringLiteral("%1: %2").arg(n).arg(d).toStdString()), number(n), description(d), source(s)
{
}

}  // namespace vantor
