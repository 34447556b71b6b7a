// A stand-in for the backup library that exports only some of its functions and writes the name
// (and, for _InitBackup, the arguments) of every call it receives into the file named by
// ARKIVOS_CALL_LOG, so a test sees what was called and in which order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define EXPORTED extern "C" __attribute__((visibility("default")))

namespace {
void logCall(const char* text)
{
    const char* path = std::getenv("ARKIVOS_CALL_LOG");
    if (!path)
        return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fputs(text, f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}
}

#ifdef WITH_INIT
EXPORTED void _InitBackup(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5,
    const char* a6, const char* a7)
{
    char line[4096];
    std::snprintf(line, sizeof line, "_InitBackup|%s|%s|%s|%s|%s|%s|%s", a1, a2, a3, a4, a5, a6, a7);
    logCall(line);
}
#endif

EXPORTED void _DeinitBackup()
{
    logCall("_DeinitBackup");
}

EXPORTED void _AddPath(const char* path)
{
    char line[1024];
    std::snprintf(line, sizeof line, "_AddPath|%s", path);
    logCall(line);
}

EXPORTED void _GetBackupPath(char* buffer, int32_t*)
{
    logCall("_GetBackupPath");
    std::strcpy(buffer, "/backups/");
}
