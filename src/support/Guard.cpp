#include "support/Guard.h"

#include "base/AppInfo.h"
#include "support/MessageBoxes.h"

namespace contivo {

void showException(const std::exception& error)
{
    ShowMessageBox(QString::fromUtf8(error.what()), QString::fromLatin1(kAppTitle), MB_OK | MB_ICONERROR);
}

bool guarded(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& error) {
        showException(error);
        return false;
    }
}

}
