#pragma once
// File copy that replaces its target only once the new copy is complete.
// Only a regular file (or a link to one) is copied.

#include <QString>

namespace vantor::os {

// Copies src to dst through a temporary file in dst's folder, flushed to disk
// and renamed over dst only when complete. On any failure dst is left as it
// was and no temporary file stays behind. The copy gets src's permissions.
// A missing dst folder is a failure (it is not created). error, when given,
// receives a short reason on failure.
bool copyFileAtomically(const QString& src, const QString& dst, QString* error = nullptr);

}  // namespace vantor::os
