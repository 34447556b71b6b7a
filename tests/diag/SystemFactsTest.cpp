// The operating-system and memory facts of the report, read from os-release and /proc texts.
#include "diag/SystemFacts.h"

#include <gtest/gtest.h>

using namespace contivo;

TEST(SystemFactsTest, ThePrettyNameOfAnOsReleaseText)
{
    // The cases cover double, single and no quotes, backslash escapes inside double quotes, blanks
    // and CR around the line, and the fall-back "Linux" when the value is empty or the key is
    // absent.
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        { "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
            "Debian GNU/Linux 12 (bookworm)" },
        { "PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39" },
        { "PRETTY_NAME=Alpine\n", "Alpine" },
        { "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ OS\"\n", "Say \"hi\" \\ OS" },
        { "  PRETTY_NAME=\"Spazi\"  \r\n", "Spazi" },
        { "NAME=Nothing\nPRETTY_NAME=\n", "Linux" },
        { "", "Linux" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrettyNameOf(QByteArray(c.text)), QString::fromUtf8(c.name)) << c.text;
}

TEST(SystemFactsTest, AProcValueIsTheTextAfterItsKey)
{
    const QByteArray status("Name:\tcontivo\nVmPeak:\t  123456 kB\nVmRSS:\t  4096 kB\nVmRSSX:\t1 kB\n");
    // The tab and spaces after the colon are dropped from the value.
    EXPECT_EQ(ProcValue(status, "VmRSS"), QStringLiteral("4096 kB"));
    EXPECT_EQ(ProcValue(status, "VmPeak"), QStringLiteral("123456 kB"));
    // A key that is not in the text gives a null string.
    EXPECT_EQ(ProcValue(status, "VmSwap"), QString());
    // The running machine gives at least its total memory.
    EXPECT_TRUE(MemoryLine().startsWith(QStringLiteral("Memoria: totale "))) << MemoryLine().toStdString();
}
