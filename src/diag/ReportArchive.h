#pragma once

#include <QString>

namespace contivo {

/// Builds the report archive Excp.exc in the folder (a zip archive, owner-only): the screenshot
/// when attachPicture is set and the file exists, and ExcpText.txt when it exists, each under its
/// own name. The archive is made under a temporary name and renamed over the old one, so a
/// failed build leaves the previous archive whole. Returns its path; throws std::runtime_error
/// when it cannot be written or there is nothing to put in it.
QString BuildReportArchive(const QString& folder, const QString& picturePath, bool attachPicture);

}
