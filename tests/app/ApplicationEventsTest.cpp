// The program's application object: an error escaping an event handler inside the running event
// loop is shown by the standard display, and the loop goes on to handle the next events.
#include "app/ContivoApplication.h"
#include "diag/ExceptionReport.h"
#include "support/Guard.h"
#include "support/MessageBoxes.h"
#include "support/TestSeams.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTimer>

#include <stdexcept>

// LeakSanitizer calls this hook at start-up to get its default options; the string points it at
// the suppressions file under the source tree and stops it from listing the suppressions it
// matched.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" CONTIVO_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0";
}

using namespace contivo;
using contivo::testing::ScriptedDialogProvider;

namespace {

// Thrown by the first timer, so the first box's text can be checked against this exact what()
// text.
struct DiskFull : std::runtime_error {
    DiskFull()
        : std::runtime_error("Spazio su disco esaurito")
    {
    }
};

/// An object whose own event handler fails.
class FailingReceiver : public QObject {
public:
    // Must point at the test's log before the event is posted, because customEvent writes through
    // it.
    QStringList* handled = nullptr;

protected:
    // Runs for the QEvent::User event that the second timer posts. It logs before throwing, so the
    // log shows that the handler ran before its error escaped.
    void customEvent(QEvent*) override
    {
        *handled << QStringLiteral("posted event");
        throw std::runtime_error("Il file è in uso");
    }
};

class ApplicationEventsTest : public ::testing::Test {
protected:
    // Clears both hooks with empty callables, so nothing installed during one test is left in
    // place for the next.
    void TearDown() override
    {
        setExceptionDisplay({});
        setCaughtReporter({});
    }
};

TEST_F(ApplicationEventsTest, AHandlerThatThrowsIsShownAndTheLoopKeepsRunning)
{
    // As at start-up: the standard display goes through the exception report.
    InstallExceptionReport();
    ScriptedDialogProvider dialogs;
    // One IDOK for each expected error box: the first for the timer's DiskFull, the second for the
    // receiver's error.
    dialogs.answerMessage(IDOK).answerMessage(IDOK);
    QStringList handled;
    FailingReceiver receiver;
    receiver.handled = &handled;
    QTimer::singleShot(0, [&] {
        handled << QStringLiteral("timer");
        throw DiskFull();
    });
    QTimer::singleShot(20, [&] {
        handled << QStringLiteral("second timer");
        // The event is delivered by the loop after this lambda returns, so "posted event" follows
        // "second timer" in the log.
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    });
    QTimer::singleShot(40, [&] {
        handled << QStringLiteral("quit");
        QCoreApplication::quit();
    });
    // exec returns only after the quit timer, so both escaped errors must have been absorbed while
    // the loop kept running.
    EXPECT_EQ(QCoreApplication::exec(), 0);

    EXPECT_EQ(handled,
        (QStringList { QStringLiteral("timer"), QStringLiteral("second timer"),
            QStringLiteral("posted event"), QStringLiteral("quit") }));
    // Exactly two boxes, one per escaped error; the quit timer shows none.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Spazio su disco esaurito"));
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Contivo"));
    EXPECT_EQ(dialogs.messages()[0].flags, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(dialogs.messages()[1].text, QStringLiteral("Il file è in uso"));
}

TEST_F(ApplicationEventsTest, AnErrorThatIsNoStandardExceptionIsShownToo)
{
    ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK);
    bool after = false;
    // An int rather than a std::exception: the display cannot read any what() text, so it falls
    // back to "Unknown exception".
    QTimer::singleShot(0, [] { throw 42; });
    QTimer::singleShot(10, [&] {
        after = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    // after is set only by the later timer, which proves the loop survived the int.
    EXPECT_TRUE(after);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Unknown exception"));
}

}

int main(int argc, char** argv)
{
    // Set before the application object is built, so the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before the tests run, because every test drives this object's event loop through
    // QCoreApplication::exec.
    ContivoApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
