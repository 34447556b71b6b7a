// Shared entry point of every test program: Qt runs offscreen so no test needs a display.
#include <gtest/gtest.h>

#include <QApplication>

// A test program started by hand (not through ctest) suppresses the same library leaks as ctest
// does; LSAN_OPTIONS in the environment still overrides this.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" CONTIVO_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0";
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
