/*
 * Maps a code address to the loaded ELF module that holds it and to the section it falls in.
 * moduleOf asks the dynamic loader for the address's link_map entry, which gives the module path
 * and the load bias. LocateAddress then reads the module file's ELF header and section table with
 * QFile, and sectionName reads the name from the section-name string table. ModuleNameOf uses only
 * the loader step.
 */
#include "diag/ModuleMap.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>

namespace contivo {
namespace {

struct LoadedModule {
    QString path;
    // The link_map's l_addr, the distance between where the module is loaded and the addresses its
    // file records. Subtracting it gives a file address.
    quintptr loadBias = 0;
};

std::optional<LoadedModule> moduleOf(quintptr address)
{
    if (address == 0)
        return std::nullopt;
    Dl_info info {};
    link_map* map = nullptr;
    // RTLD_DL_LINKMAP makes dladdr1 also return the module's link_map entry. With no module or no
    // entry, the result is empty.
    if (dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0
        || map == nullptr)
        return std::nullopt;
    LoadedModule module;
    module.loadBias = static_cast<quintptr>(map->l_addr);
    // The main program's entry in the loader's list has no name.
    if (map->l_name != nullptr && map->l_name[0] != '\0')
        module.path = QFile::decodeName(map->l_name);
    else
        module.path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (module.path.isEmpty())
        return std::nullopt;
    return module;
}

// Reads exactly sizeof(T) bytes at the offset. A failed seek or a short read returns false, so
// callers stop instead of using a partial header.
template <class T> bool readAt(QFile& file, quint64 offset, T& value)
{
    return file.seek(static_cast<qint64>(offset))
        && file.read(reinterpret_cast<char*>(&value), sizeof value) == static_cast<qint64>(sizeof value);
}

QString sectionName(QFile& file, const ElfW(Ehdr) & header, ElfW(Word) nameOffset)
{
    ElfW(Shdr) names {};
    // The string table index must name a real section; SHN_UNDEF means the file keeps no section
    // names.
    if (header.e_shstrndx == SHN_UNDEF || header.e_shstrndx >= header.e_shnum
        || !readAt(file, header.e_shoff + quint64(header.e_shstrndx) * header.e_shentsize, names))
        return {};
    if (!file.seek(static_cast<qint64>(names.sh_offset + nameOffset)))
        return {};
    // At most 64 bytes are read and the name is cut at the first NUL, so a longer name comes back
    // shortened.
    const QByteArray text = file.read(64);
    return QString::fromLatin1(
        text.constData(), static_cast<qsizetype>(qstrnlen(text.constData(), text.size())));
}

}

std::optional<ModuleLocation> LocateAddress(quintptr address)
{
    const std::optional<LoadedModule> module = moduleOf(address);
    if (!module)
        return std::nullopt;
    QFile file(module->path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ElfW(Ehdr) header {};
    // An e_shentsize smaller than the Shdr struct would make each read overlap the next entry, so
    // such a file gives no result.
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_shentsize < sizeof(ElfW(Shdr)))
        return std::nullopt;
    // Example: a module with load bias 0x7f0000000000 and the address 0x7f0000001234 give offset
    // 0x1234, which is then compared with each section's sh_addr range.
    const quint64 offset = address - module->loadBias;
    // Section 0 is the table's null entry; the real sections count from 1.
    for (int index = 1; index < header.e_shnum; ++index) {
        ElfW(Shdr) section {};
        if (!readAt(file, header.e_shoff + quint64(index) * header.e_shentsize, section))
            return std::nullopt;
        // Only sections that are loaded into memory (SHF_ALLOC) and have a size can hold a code
        // address.
        if ((section.sh_flags & SHF_ALLOC) == 0 || section.sh_size == 0)
            continue;
        if (offset >= section.sh_addr && offset < section.sh_addr + section.sh_size)
            return ModuleLocation { module->path, index, sectionName(file, header, section.sh_name),
                offset - section.sh_addr };
    }
    return std::nullopt;
}

QString ModuleNameOf(quintptr address)
{
    const std::optional<LoadedModule> module = moduleOf(address);
    return module ? QFileInfo(module->path).fileName() : QString();
}

}
