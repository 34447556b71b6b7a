#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace contivo {

/// Where a code address lies, as a linker map gives it: the loaded module (executable or shared
/// object), the number of its section (counted from 1, as the module's section table numbers
/// them), that section's name and the offset inside it.
struct ModuleLocation {
    QString modulePath;
    int section = 0;
    QString sectionName;
    quint64 offset = 0;
};

/// Locates the address in the loaded modules: the module through the dynamic loader, then the
/// module file's section table, walked in order for the first allocated section whose range holds
/// the address's offset from the module's load base. Nothing when the address lies in no module
/// or in no section of it (a module without a readable file, such as the kernel's vDSO).
std::optional<ModuleLocation> LocateAddress(quintptr address);

/// The file name (without folder) of the module holding the address; empty when none does.
QString ModuleNameOf(quintptr address);

}
